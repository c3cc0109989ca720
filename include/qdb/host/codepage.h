#pragma once

#include "qdb/export.h"
#include "qdb/host/types.h"

/// @file
/// Code-page conversions in the Windows form, on iconv. CP_ACP is the process's
/// ANSI code page: set with AfxSetAnsiCodePage, read with AfxGetAnsiCodePage;
/// by default it follows the charset of the environment's locale (65001 for
/// UTF-8 and for the C locale). As on Windows without MB_ERR_INVALID_CHARS,
/// invalid or unmapped bytes are replaced rather than dropped: a non-empty
/// input never converts to nothing. At least 949, 932, 936, 950, 1250 to 1258
/// and 65001 work. The setting is process-wide; set it once, early, before
/// other threads use the library.

/// The code-page numbers and conversion flags of the Windows calls: CP_ACP
/// is the ANSI code page, CP_OEMCP is taken as the ANSI code page too, CP_UTF8
/// is UTF-8. MB_PRECOMPOSED and WC_COMPOSITECHECK are accepted and change
/// nothing; MB_ERR_INVALID_CHARS makes an invalid input fail (0) instead of
/// being replaced.
/// @{
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_COMPOSITECHECK 0x00000200
/// @}

/// Sets the process's ANSI code page, the encoding of every CString the
/// library takes and gives: the code page the Windows application ran under
/// (949 for Korean, 932 for Japanese, 1252 for Western European...).
/// AfxSetAnsiCodePage(CP_ACP) returns to the environment's default.
QDB_EXPORT void AfxSetAnsiCodePage(UINT codePage);
/// The ANSI code page in effect.
QDB_EXPORT UINT AfxGetAnsiCodePage();

/// The console's input code page; a process without a console reports 0.
QDB_EXPORT UINT GetConsoleCP();

/// TRUE when the byte starts a double-byte character in the ANSI code page.
QDB_EXPORT BOOL IsDBCSLeadByte(BYTE testChar);

/// As the Windows calls: converts between a code page (CP_ACP for the ANSI
/// one) and UTF-16. A length of -1 reads up to and including the terminator;
/// an output size of 0 asks for the size needed. Returns the units written
/// (or needed), or 0 on failure (an unknown code page, an output too small).
/// WideCharToMultiByte writes defaultChar (or `?`) for characters the code
/// page lacks and sets *usedDefaultChar when it did.
/// @{
QDB_EXPORT int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteLength, LPWSTR wideChar,
                                   int wideCharLength);
QDB_EXPORT int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideChar, int wideCharLength, LPSTR multiByte,
                                   int multiByteLength, LPCSTR defaultChar, BOOL *usedDefaultChar);
/// @}
