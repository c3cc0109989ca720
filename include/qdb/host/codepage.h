#pragma once

#include "qdb/export.h"
#include "qdb/host/types.h"

// Code-page conversions in the Windows form, on iconv. CP_ACP is the process's
// ANSI code page: set with AfxSetAnsiCodePage, read with AfxGetAnsiCodePage;
// by default it follows the charset of the environment's locale (65001 for
// UTF-8 and for the C locale). As on Windows without MB_ERR_INVALID_CHARS,
// invalid or unmapped bytes are replaced rather than dropped.

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_COMPOSITECHECK 0x00000200

// AfxSetAnsiCodePage(CP_ACP) returns to the environment's default.
QDB_EXPORT void AfxSetAnsiCodePage(UINT codePage);
QDB_EXPORT UINT AfxGetAnsiCodePage();

// The console's input code page; a process without a console reports 0.
QDB_EXPORT UINT GetConsoleCP();

// TRUE when the byte starts a double-byte character in the ANSI code page.
QDB_EXPORT BOOL IsDBCSLeadByte(BYTE testChar);

QDB_EXPORT int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteLength, LPWSTR wideChar,
                                   int wideCharLength);
QDB_EXPORT int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideChar, int wideCharLength, LPSTR multiByte,
                                   int multiByteLength, LPCSTR defaultChar, BOOL *usedDefaultChar);
