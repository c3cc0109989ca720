#pragma once

// Equality of two zero-terminated multibyte texts without regard to the case
// of single-byte letters; a double-byte character of the ANSI code page is
// compared as it is (its trail byte is never folded). Column and table names
// are compared this way, neither side converted.
namespace qdb_embedded {

bool EqualNoCase(const char *a, const char *b);

} // namespace qdb_embedded
