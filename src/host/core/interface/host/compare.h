#pragma once

// Comparison of two zero-terminated multibyte texts without regard to the case
// of single-byte letters; a double-byte character of the ANSI code page
// compares as it is (its trail byte is never folded). CString::CompareNoCase
// compares this way, and so do the library's look-ups of column and table
// names, neither side converted.
namespace qdb_host {

// Below, at or above 0 as a sorts before, equal to or after b.
int CompareNoCase(const char *a, const char *b);

inline bool EqualNoCase(const char *a, const char *b) { return CompareNoCase(a, b) == 0; }

} // namespace qdb_host
