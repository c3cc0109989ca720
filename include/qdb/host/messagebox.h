#pragma once

#include "qdb/export.h"
#include "qdb/host/types.h"

/// @file
/// Message boxes go to a handler the application installs; the library has no
/// window of its own. The default handler writes one line to standard error
/// and answers IDOK.

/// The style flags of a message box: its buttons and its icon.
/// @{
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_YESNO 0x00000004u
#define MB_ICONSTOP 0x00000010u
#define MB_ICONERROR MB_ICONSTOP
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION 0x00000040u
/// @}

/// The buttons a handler answers with.
/// @{
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7
/// @}

/// The framework prompt "No error message is available."
#define AFX_IDP_NO_ERROR_AVAILABLE 0xF020u

/// A message-box handler: receives the text, the style flags and the resource
/// id (0 for the text form) and returns the button. It runs on the thread
/// that shows the box, inside the library's call; it must not throw.
typedef int (*AFX_MESSAGEBOX_HANDLER)(const char *text, UINT style, UINT resourceId);

/// Installs a handler (nullptr restores the default) and returns the one it
/// replaces. Process-wide; install it once, before other threads use the library.
QDB_EXPORT AFX_MESSAGEBOX_HANDLER AfxSetMessageBoxHandler(AFX_MESSAGEBOX_HANDLER handler);

/// Shows text with the style flags type and returns the handler's answer.
QDB_EXPORT int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
/// The resource-id form shows the framework's prompt for that id.
QDB_EXPORT int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));
