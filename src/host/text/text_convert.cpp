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

bool DoubleByteConvert(const CodePage &page, Toward toward, const char *data, size_t length, std::string &out)
{
    const iconv_t descriptor = DoubleByteDescriptor(page, toward);
    if (descriptor == nullptr)
        return false;
    if (toward == Toward::Utf8) {
        ConvertAll(descriptor, data, length, out, [](const char *, size_t) {
            return Replacement{1, kUtf8Replacement, 3};
        });
        return true;
    }
    // Whatever iconv refuses, an ill-formed subpart or a character the page
    // lacks, is one character: one default character.
    std::string untagged;
    ExposeTagCharacters(data, length, untagged);
    ConvertAll(descriptor, data, length, out, [](const char *at, size_t left) {
        const auto *p = reinterpret_cast<const unsigned char *>(at);
        char32_t cp;
        return Replacement{DecodeUtf8(p, p + left, cp), "?", 1};
    });
    return true;
}

// Whether the text converts to itself: valid UTF-8 under the UTF-8 page, and
// ASCII under a double-byte page (those pages keep every ASCII byte as it is,
// both ways, so such a text needs no iconv call; it still fails where iconv
// lacks the page, as every other text does). The single-byte pages go through
// their tables.
bool PassesUnchanged(const CodePage &page, Toward toward, const char *data, size_t length)
{
    switch (page.kind) {
    case PageKind::Utf8: return ValidUtf8PrefixLength(data, length) == length;
    case PageKind::DoubleByte:
        return AsciiPrefixLength(data, length) == length && DoubleByteDescriptor(page, toward) != nullptr;
    case PageKind::SingleByte: break;
    }
    return false;
}

bool Convert(Toward toward, const CodePage *page, const char *data, size_t length, std::string &out)
{
    bool converted = false;
    if (page != nullptr && PassesUnchanged(*page, toward, data, length)) {
        out.assign(data, length);
        converted = true;
    } else if (page != nullptr && page->kind == PageKind::Utf8) {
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

} // namespace

bool AnsiToUtf8(const char *data, size_t length, std::string &out)
{
    return Convert(Toward::Utf8, FindCodePage(0), data, length, out);
}

bool AnsiToUtf8(const char *data, size_t length, std::string &buffer, std::string_view &utf8)
{
    const CodePage *page = FindCodePage(0);
    if (page != nullptr && PassesUnchanged(*page, Toward::Utf8, data, length)) {
        utf8 = std::string_view(data, length);
        return true;
    }
    const bool converted = Convert(Toward::Utf8, page, data, length, buffer);
    utf8 = buffer;
    return converted;
}

bool Utf8ToAnsi(const char *data, size_t length, std::string &out)
{
    return Convert(Toward::Ansi, FindCodePage(0), data, length, out);
}

std::string Utf8ToAnsi(const char *data, size_t length)
{
    // A text that passes unchanged, as most do, is built in one step rather
    // than assigned into an empty string.
    const CodePage *page = FindCodePage(0);
    if (page != nullptr && PassesUnchanged(*page, Toward::Ansi, data, length))
        return std::string(data, length);
    std::string out;
    Convert(Toward::Ansi, page, data, length, out);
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
