#include "qdb/embedded/unicode.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "host/text_convert.h"
#include "text.h"

namespace {

bool IsHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// A unit on its own, or a high surrogate followed by a low one, is one step of
// the UTF-16 walk; a lone surrogate is encoded alone.
bool IsPairAt(const unsigned short *w) { return IsHighSurrogate(w[0]) && IsLowSurrogate(w[1]); }

size_t Utf8Length(unsigned unit) { return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3; }

// Bytes of the UTF-8 sequence a lead byte starts. No validation: a stray
// continuation byte starts a two-byte sequence, and 0xF8 and above a
// three-byte one.
size_t SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    return lead >= 0xE0 ? 3 : 2;
}

unsigned char Continuation(unsigned value) { return static_cast<unsigned char>(0x80 | (value & 0x3F)); }

} // namespace

unsigned char *CQDBUnicode::UnicodeToUTF8(const unsigned short *pszText)
{
    size_t size = 1;
    for (const unsigned short *w = pszText; *w; ++w) {
        if (IsPairAt(w)) {
            size += 4;
            ++w;
        } else {
            size += Utf8Length(*w);
        }
    }
    auto *result = static_cast<unsigned char *>(std::malloc(size));
    if (!result)
        return nullptr;

    unsigned char *out = result;
    for (const unsigned short *w = pszText; *w; ++w) {
        unsigned unit = *w;
        if (IsPairAt(w)) {
            unsigned code = 0x10000 + ((unit - 0xD800) << 10) + (w[1] - 0xDC00u);
            *out++ = static_cast<unsigned char>(0xF0 | (code >> 18));
            *out++ = Continuation(code >> 12);
            *out++ = Continuation(code >> 6);
            *out++ = Continuation(code);
            ++w;
        } else if (unit < 0x80) {
            *out++ = static_cast<unsigned char>(unit);
        } else if (unit < 0x800) {
            *out++ = static_cast<unsigned char>(0xC0 | (unit >> 6));
            *out++ = Continuation(unit);
        } else {
            *out++ = static_cast<unsigned char>(0xE0 | (unit >> 12));
            *out++ = Continuation(unit >> 6);
            *out++ = Continuation(unit);
        }
    }
    *out = 0;
    return result;
}

unsigned short *CQDBUnicode::UTF8ToUnicode(const unsigned char *pszText)
{
    // An upper bound: a four-byte sequence may give two units, and a
    // sequence cut short by the terminator gives none.
    size_t units = 0;
    for (const unsigned char *s = pszText; *s;) {
        size_t length = SequenceLength(*s);
        units += length == 4 ? 2 : 1;
        size_t i = 1;
        while (i < length && s[i])
            ++i;
        s += i;
    }
    auto *result = static_cast<unsigned short *>(std::malloc((units + 1) * sizeof(unsigned short)));
    if (!result)
        return nullptr;

    unsigned short *out = result;
    for (const unsigned char *s = pszText; *s;) {
        size_t length = SequenceLength(*s);
        size_t i = 1;
        while (i < length && s[i])
            ++i;
        if (i < length)
            break; // cut short by the terminator
        unsigned code;
        switch (length) {
        case 1: code = s[0]; break;
        case 2: code = ((s[0] & 0x3Fu) << 6) | (s[1] & 0x3Fu); break;
        case 3: code = ((s[0] & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu); break;
        default: code = ((s[0] & 0x07u) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu); break;
        }
        if (code >= 0x10000 && code <= 0x10FFFF) {
            code -= 0x10000;
            *out++ = static_cast<unsigned short>(0xD800 + (code >> 10));
            *out++ = static_cast<unsigned short>(0xDC00 + (code & 0x3FF));
        } else {
            // Beyond the last plane UTF-16 has no form for it.
            *out++ = static_cast<unsigned short>(code > 0x10FFFF ? 0xFFFD : code);
        }
        s += length;
    }
    *out = 0;
    return result;
}

bool CQDBUnicode::MBCSToUTF8(CString src, CString &dst)
try {
    std::string utf8;
    if (!qdb_host::AnsiToUtf8(src.GetString(), std::strlen(src.GetString()), utf8))
        return false;
    dst = CString(std::move(utf8));
    return true;
} catch (const std::bad_alloc &) {
    return false;
}

bool CQDBUnicode::UTF8ToMBCS(CString src, CString &dst)
try {
    std::string text;
    if (!qdb_embedded::Utf8ToMbcs(src.GetString(), std::strlen(src.GetString()), text))
        return false;
    dst = CString(std::move(text));
    return true;
} catch (const std::bad_alloc &) {
    return false;
}
