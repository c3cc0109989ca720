#pragma once

/// @file
/// The one export macro: the library is built with hidden visibility, so only
/// what carries QDB_EXPORT is reachable from applications.
#if defined(__GNUC__)
/// Marks a class or function as part of the library's interface.
#define QDB_EXPORT __attribute__((visibility("default")))
#else
/// Without GCC's visibility attribute, nothing needs marking.
#define QDB_EXPORT
#endif
