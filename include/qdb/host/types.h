#pragma once

/// @file
/// The framework's basic types at the framework's widths. LONG and DWORD stay
/// 32 bits although a C++ long is 64 bits here. unixODBC's sqltypes.h declares
/// several of these names too; they are declared as the same types (and BOOL,
/// which it defines as a macro, is left alone when it exists), so this header
/// and `<sql.h>` compile in either order.

#include <cstddef>
#include <cstdint>

#ifndef BOOL
/// The framework's truth value, an int: TRUE (1) or FALSE (0).
typedef int BOOL;
#endif
#ifndef TRUE
/// BOOL true.
#define TRUE 1
#endif
#ifndef FALSE
/// BOOL false.
#define FALSE 0
#endif

/// Integers at the framework's widths (LONG and DWORD 32 bits, __int64 and
/// LONGLONG 64); text as bytes in the ANSI code page (CHAR and TCHAR are char,
/// the LP...STR pointers point to them); WCHAR is one UTF-16 unit; HWND is a
/// window handle that the library only passes on, having no windows.
/// @{
typedef unsigned int UINT;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef unsigned int DWORD;
typedef int LONG;
typedef unsigned long ULONG;
typedef unsigned short USHORT;
typedef unsigned char UCHAR;
typedef char CHAR;
typedef char TCHAR;
typedef long long LONGLONG;
typedef unsigned long long ULONGLONG;
typedef long long __int64;
typedef const char *LPCSTR;
typedef char *LPSTR;
typedef const char *LPCTSTR;
typedef char *LPTSTR;
typedef void *LPVOID;
typedef void *HWND;
typedef unsigned short WCHAR;
typedef DWORD *LPDWORD;
typedef WCHAR *LPWSTR;
typedef const WCHAR *LPCWSTR;
/// @}

/// What a POSITION points to; it holds nothing.
struct __POSITION {};
/// An opaque place in a collection walk; nullptr ends the walk.
typedef __POSITION *POSITION;
