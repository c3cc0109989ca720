/*
 * Checks a name byte by byte and against SQLite's keyword list, and lets that answer decide
 * between the caller's delimiters and the double-quoted form.
 */
#include "sqltext/names.h"

#include <cstring>

#include <sqlite3.h>

namespace qdb_sqltext {

namespace {

bool IsNameStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }

bool IsNamePart(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '$'; }

} // namespace

bool IsPlainName(const char *name)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(name);
    // An empty name fails here, before ++p could step past its terminator.
    if (!IsNameStart(*p))
        return false;
    // The zero byte is no name part, so this stops there at the latest.
    while (IsNamePart(*++p)) {}
    const int length = static_cast<int>(p - reinterpret_cast<const unsigned char *>(name));
    return *p == '\0' && !sqlite3_keyword_check(name, length);
}

CString PlacedName(const char *name, const char *open, const char *close)
{
    CString placed;
    if (IsPlainName(name)) {
        placed += open;
        placed += name;
        placed += close;
        return placed;
    }
    placed += '"';
    for (const char *p = name; *p; ++p) {
        // a"b is written as "a""b".
        if (*p == '"')
            placed += '"';
        placed += *p;
    }
    placed += '"';
    return placed;
}

} // namespace qdb_sqltext
