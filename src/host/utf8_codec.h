#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "qdb/host/types.h"

// UTF-8 and UTF-16 as Windows converts them without MB_ERR_INVALID_CHARS:
// each maximal ill-formed subpart of UTF-8 (a lone byte, or the start of a
// sequence that breaks off) becomes one U+FFFD; surrogates and values above
// U+10FFFF are ill-formed. Toward UTF-8, a surrogate pair becomes one 4-byte
// sequence and a lone surrogate becomes U+FFFD. Internal to the platform layer.
namespace qdb_host {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kIllFormed = 0xFFFFFFFF;

// Decodes the sequence at p (p < end) into cp (kIllFormed for an ill-formed
// subpart) and returns the number of bytes it takes (at least 1).
size_t DecodeUtf8(const unsigned char *p, const unsigned char *end, char32_t &cp);

void AppendUtf8(char32_t cp, std::string &out);

// Copies valid UTF-8 as it is and replaces ill-formed subparts with EF BF BD.
// Returns false when something was replaced.
bool SanitizeUtf8(const char *data, size_t length, std::string &out);

// Replaces out. Return false when something was replaced.
bool Utf8ToUtf16(const char *data, size_t length, std::vector<WCHAR> &out);
bool Utf16ToUtf8(const WCHAR *data, size_t length, std::string &out);

inline bool IsHighSurrogate(WCHAR unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool IsLowSurrogate(WCHAR unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

} // namespace qdb_host
