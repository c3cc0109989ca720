#pragma once

// The framework's basic types at the framework's widths. LONG and DWORD stay
// 32 bits although a C++ long is 64 bits here. unixODBC's sqltypes.h declares
// several of these names too; they are declared as the same types (and BOOL,
// which it defines as a macro, is left alone when it exists), so this header
// and <sql.h> compile in either order.

#include <cstddef>
#include <cstdint>

#ifndef BOOL
typedef int BOOL;
#endif
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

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

// An opaque place in a collection walk; nullptr ends the walk.
struct __POSITION {};
typedef __POSITION *POSITION;
