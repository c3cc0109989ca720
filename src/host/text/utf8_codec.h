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
// subpart) and returns the number of bytes it takes (at least 1). Inline:
// it runs once per character of every text a cursor reads.
inline size_t DecodeUtf8(const unsigned char *p, const unsigned char *end, char32_t &cp);

void AppendUtf8(char32_t cp, std::string &out);

// The length of the ASCII run at the start of the text (checked eight bytes
// at a time), and of the well-formed UTF-8 there (utf8_validation.cpp).
size_t AsciiPrefixLength(const char *data, size_t length);
size_t ValidUtf8PrefixLength(const char *data, size_t length);

// Copies valid UTF-8 as it is and replaces ill-formed subparts with EF BF BD.
// Returns false when something was replaced.
bool SanitizeUtf8(const char *data, size_t length, std::string &out);

// Replaces out. Return false when something was replaced.
bool Utf8ToUtf16(const char *data, size_t length, std::vector<WCHAR> &out);
bool Utf16ToUtf8(const WCHAR *data, size_t length, std::string &out);

inline bool IsHighSurrogate(WCHAR unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool IsLowSurrogate(WCHAR unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The bounds of the second byte depend on the first: they exclude overlong
// forms, surrogates (ED A0..BF) and values above U+10FFFF (F4 90..).
inline void SecondByteBounds(unsigned char lead, unsigned char &low, unsigned char &high)
{
    low = 0x80;
    high = 0xBF;
    if (lead == 0xE0)
        low = 0xA0;
    else if (lead == 0xED)
        high = 0x9F;
    else if (lead == 0xF0)
        low = 0x90;
    else if (lead == 0xF4)
        high = 0x8F;
}

inline size_t DecodeUtf8(const unsigned char *p, const unsigned char *end, char32_t &cp)
{
    const unsigned char lead = *p;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    size_t length;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
    } else {
        cp = kIllFormed;
        return 1;
    }
    unsigned char low, high;
    SecondByteBounds(lead, low, high);
    for (size_t i = 1; i < length; ++i) {
        if (p + i >= end || p[i] < low || p[i] > high) {
            cp = kIllFormed;
            return i;
        }
        cp = (cp << 6) | (p[i] & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

} // namespace qdb_host
