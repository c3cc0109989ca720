#include "host/text_convert.h"

#include <cstring>

#include "code_pages.h"
#include "iconv_converter.h"
#include "single_byte_page.h"
#include "utf8_codec.h"

namespace qdb_host {

namespace {

const char kUtf8Replacement[] = "\xEF\xBF\xBD";

void SingleByteToUtf8(const SingleBytePage &tables, const char *data, size_t length, std::string &out)
{
    out.clear();
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        if (byte < 0x80 && tables.ToWide(byte) == byte)
            out += static_cast<char>(byte);
        else
            AppendUtf8(tables.ToWide(byte), out);
    }
}

void Utf8ToSingleByte(const SingleBytePage &tables, const char *data, size_t length, std::string &out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const auto *end = p + length;
    out.clear();
    out.reserve(length);
    while (p < end) {
        char32_t cp;
        p += DecodeUtf8(p, end, cp);
        const int byte = cp < 0x10000 ? tables.FromWide(static_cast<WCHAR>(cp)) : -1;
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
}

} // namespace

namespace {

enum class Toward { Utf8, Ansi };

iconv_t DoubleByteDescriptor(const CodePage &page, Toward toward)
{
    return CachedDescriptor(page, toward == Toward::Utf8 ? Direction::ToUtf8 : Direction::FromUtf8);
}

// A double-byte page keeps every ASCII byte as it is, both ways: the ASCII run
// at the start of a text (its first ascii bytes, fewer than all) is copied and
// iconv converts the rest, so that the text is walked once.
__attribute__((always_inline)) inline std::string ConvertedAfterAscii(iconv_t descriptor, Toward toward,
                                                                      const char *data, size_t length, size_t ascii)
{
    const std::string_view kept(data, ascii);
    const char *rest = data + ascii;
    const size_t restLength = length - ascii;
    if (toward == Toward::Utf8) {
        return ConvertedText(
            descriptor, rest, restLength,
            [](const char *, size_t) {
                return Replacement{1, kUtf8Replacement, 3};
            },
            kept);
    }
    // Whatever iconv refuses, an ill-formed subpart or a character the page
    // lacks, is one character: one default character. (The ASCII run holds
    // no tag character.)
    std::string untagged;
    ExposeTagCharacters(rest, restLength, untagged);
    return ConvertedText(
        descriptor, rest, restLength,
        [](const char *at, size_t left) {
            const auto *p = reinterpret_cast<const unsigned char *>(at);
            char32_t cp;
            return Replacement{DecodeUtf8(p, p + left, cp), "?", 1};
        },
        kept);
}

// False (out empty) where iconv lacks the page.
bool DoubleByteConvert(const CodePage &page, Toward toward, const char *data, size_t length, std::string &out)
{
    const iconv_t descriptor = DoubleByteDescriptor(page, toward);
    if (descriptor == nullptr) {
        out.clear();
        return false;
    }
    const size_t ascii = AsciiPrefixLength(data, length);
    if (ascii == length)
        out.assign(data, length);
    else
        out = ConvertedAfterAscii(descriptor, toward, data, length, ascii);
    return true;
}

// Whether the text converts to itself: valid UTF-8 under the UTF-8 page, and
// ASCII under a double-byte page (those pages keep every ASCII byte as it is,
// both ways, so such a text needs no iconv call; it still fails where iconv
// lacks the page, as every other text does). The single-byte pages go through
// their tables, as does a page that is missing. Inline: every text read or
// bound asks.
inline bool TextPassesUnchanged(const CodePage *page, Toward toward, const char *data, size_t length)
{
    if (page == nullptr)
        return false;
    switch (page->kind) {
    case PageKind::Utf8: return ValidUtf8PrefixLength(data, length) == length;
    case PageKind::DoubleByte:
        return AsciiPrefixLength(data, length) == length && DoubleByteDescriptor(*page, toward) != nullptr;
    case PageKind::SingleByte: break;
    }
    return false;
}

// The conversion of a text that does not pass unchanged (or that was not asked).
bool ConvertChanged(Toward toward, const CodePage *page, const char *data, size_t length, std::string &out)
{
    bool converted = false;
    if (page != nullptr && page->kind == PageKind::Utf8) {
        // Both directions only repair broken UTF-8.
        SanitizeUtf8(data, length, out);
        converted = true;
    } else if (page != nullptr && page->kind == PageKind::SingleByte) {
        if (const SingleBytePage *tables = SingleBytePageFor(*page)) {
            if (toward == Toward::Utf8)
                SingleByteToUtf8(*tables, data, length, out);
            else
                Utf8ToSingleByte(*tables, data, length, out);
            converted = true;
        }
    } else if (page != nullptr) {
        converted = DoubleByteConvert(*page, toward, data, length, out);
    }
    if (!converted)
        out.clear();
    return converted;
}

bool Convert(Toward toward, const CodePage *page, const char *data, size_t length, std::string &out)
{
    // A double-byte page's conversion finds for itself whether the text passes unchanged.
    if (page != nullptr && page->kind == PageKind::DoubleByte)
        return DoubleByteConvert(*page, toward, data, length, out);
    if (TextPassesUnchanged(page, toward, data, length)) {
        out.assign(data, length);
        return true;
    }
    return ConvertChanged(toward, page, data, length, out);
}

} // namespace

bool AnsiToUtf8(const char *data, size_t length, std::string &out)
{
    return Convert(Toward::Utf8, FindCodePage(0), data, length, out);
}

bool AnsiToUtf8(const char *data, size_t length, std::string &buffer, std::string_view &utf8)
{
    const CodePage *page = AnsiPage();
    if (TextPassesUnchanged(page, Toward::Utf8, data, length)) {
        utf8 = std::string_view(data, length);
        return true;
    }
    const bool converted = ConvertChanged(Toward::Utf8, page, data, length, buffer);
    utf8 = buffer;
    return converted;
}

bool Utf8ToAnsi(const char *data, size_t length, std::string &out)
{
    return Convert(Toward::Ansi, FindCodePage(0), data, length, out);
}

bool Utf8PassesToAnsi(const char *data, size_t length)
{
    return TextPassesUnchanged(AnsiPage(), Toward::Ansi, data, length);
}

std::string Utf8ToAnsi(const char *data, size_t length)
{
    // Each text is built in one step, from the text itself where it passes
    // unchanged; toward a double-byte page, the ASCII test is the start of
    // the conversion.
    const CodePage *page = AnsiPage();
    if (page != nullptr && page->kind == PageKind::DoubleByte) {
        const iconv_t descriptor = DoubleByteDescriptor(*page, Toward::Ansi);
        if (descriptor == nullptr)
            return std::string();
        const size_t ascii = AsciiPrefixLength(data, length);
        if (ascii == length)
            return std::string(data, length);
        return ConvertedAfterAscii(descriptor, Toward::Ansi, data, length, ascii);
    }
    if (TextPassesUnchanged(page, Toward::Ansi, data, length))
        return std::string(data, length);
    return Utf8ToAnsiChanged(data, length);
}

std::string Utf8ToAnsiChanged(const char *data, size_t length)
{
    std::string out;
    ConvertChanged(Toward::Ansi, AnsiPage(), data, length, out);
    return out;
}

std::string AnsiToUtf8(const char *text)
{
    std::string out;
    if (text != nullptr)
        AnsiToUtf8(text, std::strlen(text), out);
    return out;
}

std::string Utf8ToAnsi(const char *text)
{
    return text != nullptr ? Utf8ToAnsi(text, std::strlen(text)) : std::string();
}

} // namespace qdb_host
