/*
 * Walks UTF-8 and UTF-16 texts one character at a time, without iconv or any state kept between
 * calls. DecodeUtf8 yields a code point and the bytes it took, ill-formed input is exchanged for
 * U+FFFD, and the result is written through AppendUtf8 or as UTF-16 units. Runs of ASCII and
 * well-formed prefixes are found first where that saves decoding.
 */
#include "utf8_codec.h"

#include <cstdint>
#include <cstring>

namespace qdb_host {

namespace {

// Needs eight readable bytes at p. Only non-ASCII bytes have the top bit set, so one mask tests
// all eight in whatever byte order; memcpy allows an unaligned p.
bool IsAsciiWord(const unsigned char *p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ull) == 0;
}

} // namespace

// With 13 ASCII bytes the loop takes 8, then bytes 5 to 12 are tested as one word, overlapping the
// first, and 13 is returned without a byte loop.
size_t AsciiPrefixLength(const char *data, size_t length)
{
    const auto *start = reinterpret_cast<const unsigned char *>(data);
    const auto *end = start + length;
    const auto *p = start;
    while (end - p >= 8 && IsAsciiWord(p))
        p += 8;
    // Fewer than eight bytes left: when the last eight are ASCII, so is the rest.
    if (end - p < 8 && length >= 8 && IsAsciiWord(end - 8))
        return length;
    while (p < end && *p < 0x80)
        ++p;
    return static_cast<size_t>(p - start);
}

// Does not check cp: a surrogate or kIllFormed would come out as ill-formed bytes, so the callers
// here replace those first. U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(char32_t cp, std::string &out)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        const char bytes[] = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(bytes, 2);
    } else if (cp < 0x10000) {
        const char bytes[] = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                              static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(bytes, 3);
    } else {
        const char bytes[] = {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                              static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(bytes, 4);
    }
}

bool SanitizeUtf8(const char *data, size_t length, std::string &out)
{
    // Most text is valid: the valid prefix is copied in one go.
    const size_t valid = ValidUtf8PrefixLength(data, length);
    out.assign(data, valid);
    if (valid == length)
        return true;
    const auto *end = reinterpret_cast<const unsigned char *>(data) + length;
    // The prefix ends between sequences, so decoding can start there. For E2 82 41 the prefix is
    // empty, E2 82 is taken as one subpart and becomes one EF BF BD, and 41 is copied.
    for (const auto *p = reinterpret_cast<const unsigned char *>(data) + valid; p < end;) {
        char32_t cp;
        const size_t taken = DecodeUtf8(p, end, cp);
        if (cp == kIllFormed)
            AppendUtf8(kReplacementCharacter, out);
        else
            out.append(reinterpret_cast<const char *>(p), taken);
        p += taken;
    }
    return false;
}

bool Utf8ToUtf16(const char *data, size_t length, std::vector<WCHAR> &out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const auto *end = p + length;
    bool clean = true;
    out.clear();
    // Enough for any input: no sequence gives more units than it has bytes.
    out.reserve(length);
    while (p < end) {
        char32_t cp;
        p += DecodeUtf8(p, end, cp);
        // Must come before the range test below, which kIllFormed would pass as a value to split
        // into surrogates.
        if (cp == kIllFormed) {
            clean = false;
            cp = kReplacementCharacter;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves F600: its upper bits 3D give D83D, its low ten bits 200 give DE00.
            cp -= 0x10000;
            out.push_back(static_cast<WCHAR>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<WCHAR>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<WCHAR>(cp));
        }
    }
    return clean;
}

bool Utf16ToUtf8(const WCHAR *data, size_t length, std::string &out)
{
    bool clean = true;
    out.clear();
    // Only a starting size, as one unit can take three bytes.
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t cp = data[i];
        if (IsHighSurrogate(data[i]) && i + 1 < length && IsLowSurrogate(data[i + 1])) {
            // The reverse of the split in Utf8ToUtf16: D83D DE00 gives 10000 + F400 + 200 = 1F600.
            // The low surrogate is then skipped, or it would be replaced as a lone one.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (data[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(data[i]) || IsLowSurrogate(data[i])) {
            clean = false;
            cp = kReplacementCharacter;
        }
        AppendUtf8(cp, out);
    }
    return clean;
}

} // namespace qdb_host
