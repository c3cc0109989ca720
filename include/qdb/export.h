#pragma once

// The one export macro: the library is built with hidden visibility, so only
// what carries QDB_EXPORT is reachable from applications.
#if defined(__GNUC__)
#define QDB_EXPORT __attribute__((visibility("default")))
#else
#define QDB_EXPORT
#endif
