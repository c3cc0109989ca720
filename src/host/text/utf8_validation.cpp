// Where well-formed UTF-8 ends (ValidUtf8PrefixLength). Every text a cursor
// reads passes here, so a whole text is first checked sixteen bytes at a
// time (SSE2, which every x86-64 processor has): most texts are well formed,
// and then that one check is the answer. A text it does not vouch for (a
// broken one, a four-byte sequence, a text shorter than four bytes) is walked
// sequence by sequence, which also finds where it breaks.
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/text_convert.h"
#include "utf8_codec.h"

namespace qdb_host {

namespace {

__attribute__((noinline)) size_t ValidPrefixBySequences(const unsigned char *start, const unsigned char *end)
{
    const auto *p = start;
    for (;;) {
        p += AsciiPrefixLength(reinterpret_cast<const char *>(p), static_cast<size_t>(end - p));
        if (p == end)
            break;
        char32_t cp;
        const size_t taken = DecodeUtf8(p, end, cp);
        if (cp == kIllFormed)
            break;
        p += taken;
    }
    return static_cast<size_t>(p - start);
}

#if defined(__SSE2__)

__m128i Byte(unsigned char value) { return _mm_set1_epi8(static_cast<char>(value)); }

// Bytes at or above value (as unsigned bytes).
__m128i AtLeast(__m128i bytes, unsigned char value) { return _mm_cmpeq_epi8(_mm_max_epu8(bytes, Byte(value)), bytes); }

// Whether the sixteen bytes of block are right, given the bytes one and two
// places before each (before1, before2; zeros before the text): a byte is a
// continuation byte (80..BF) exactly where the byte before it is a lead
// (C0 and above) or the byte two before it leads a three-byte sequence (E0
// and above); E0 takes A0..BF after it (no overlong form), ED 80..9F (no
// surrogate). False too for the forms this check leaves to
// ValidPrefixBySequences: four-byte sequences (F0 and above) and C0, C1.
// The signed comparisons take 80..BF as the bytes below C0, and so on.
bool BlockIsRight(__m128i block, __m128i before1, __m128i before2)
{
    if (_mm_movemask_epi8(_mm_or_si128(block, _mm_or_si128(before1, before2))) == 0)
        return true; // ASCII, after ASCII
    const __m128i conts = _mm_cmplt_epi8(block, Byte(0xC0));
    const __m128i wanted = _mm_or_si128(AtLeast(before1, 0xC0), AtLeast(before2, 0xE0));
    const __m128i belowA0 = _mm_cmplt_epi8(block, Byte(0xA0)); // 80..9F
    __m128i wrong = _mm_xor_si128(conts, wanted);
    wrong = _mm_or_si128(wrong, AtLeast(block, 0xF0));
    wrong = _mm_or_si128(wrong, _mm_andnot_si128(conts, _mm_cmplt_epi8(block, Byte(0xC2)))); // C0, C1
    wrong = _mm_or_si128(wrong, _mm_and_si128(_mm_cmpeq_epi8(before1, Byte(0xE0)), belowA0));
    wrong = _mm_or_si128(wrong, _mm_and_si128(_mm_cmpeq_epi8(before1, Byte(0xED)), _mm_andnot_si128(belowA0, conts)));
    return _mm_movemask_epi8(wrong) == 0;
}

__m128i Load(const unsigned char *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }

uint64_t Load64(const unsigned char *p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

uint32_t Load32(const unsigned char *p)
{
    uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The 4 to 15 bytes at p in the low bytes of a block, zeros after them
// (zeros are ASCII, so a sequence cut off by the end is seen as cut off).
// Each byte is read from the text itself, some twice: nothing past it.
__m128i ShortBlock(const unsigned char *p, size_t length)
{
    if (length >= 8) {
        const uint64_t rest = length > 8 ? Load64(p + length - 8) >> ((16 - length) * 8) : 0;
        return _mm_set_epi64x(static_cast<long long>(rest), static_cast<long long>(Load64(p)));
    }
    const uint64_t low = Load32(p) | static_cast<uint64_t>(Load32(p + length - 4)) << ((length - 4) * 8);
    return _mm_set_epi64x(0, static_cast<long long>(low));
}

// Whether the whole text (four bytes or more) is well formed; false also
// where the forms left to ValidPrefixBySequences occur. Inlined into both
// of its callers: every text read or bound passes here.
__attribute__((always_inline)) inline bool WellFormedByBlocks(const unsigned char *p, size_t length)
{
    if (length < 16) {
        const __m128i block = ShortBlock(p, length);
        return BlockIsRight(block, _mm_slli_si128(block, 1), _mm_slli_si128(block, 2));
    }
    const __m128i first = Load(p);
    if (!BlockIsRight(first, _mm_slli_si128(first, 1), _mm_slli_si128(first, 2)))
        return false;
    size_t at = 16;
    for (; length - at >= 16; at += 16) {
        if (!BlockIsRight(Load(p + at), Load(p + at - 1), Load(p + at - 2)))
            return false;
    }
    // The last sixteen bytes, overlapping those checked already.
    if (at < length) {
        const size_t last = length - 16;
        const __m128i before1 = Load(p + last - 1);
        const __m128i before2 = last >= 2 ? Load(p + last - 2) : _mm_slli_si128(before1, 1);
        if (!BlockIsRight(Load(p + last), before1, before2))
            return false;
    }
    // Nor may the text end inside a sequence.
    return p[length - 1] < 0xC0 && p[length - 2] < 0xE0;
}

#endif

// Whether the block check vouches for the whole text, the one check most texts need.
__attribute__((always_inline)) inline bool VouchedForByBlocks(const unsigned char *start, size_t length)
{
#if defined(__SSE2__)
    return length >= 4 && WellFormedByBlocks(start, length);
#else
    return false;
#endif
}

} // namespace

// ValidUtf8PrefixLength(data, length) == length, asked without a call between:
// readers and binders ask it of every text.
bool IsValidUtf8(const char *data, size_t length)
{
    const auto *start = reinterpret_cast<const unsigned char *>(data);
    return VouchedForByBlocks(start, length) || ValidPrefixBySequences(start, start + length) == length;
}

size_t ValidUtf8PrefixLength(const char *data, size_t length)
{
    const auto *start = reinterpret_cast<const unsigned char *>(data);
    return VouchedForByBlocks(start, length) ? length : ValidPrefixBySequences(start, start + length);
}

} // namespace qdb_host
