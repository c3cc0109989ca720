/*
 * Converts whole texts between a code page and UTF-16, choosing the way by the kind of page. The
 * UTF-8 page goes to the UTF-8 codec, a single-byte page through its lookup tables, and a
 * double-byte page through a cached iconv descriptor, with a callback that supplies the
 * replacement for whatever iconv refuses. In each case the replaced flag starts as false and one
 * replacement is enough to set it.
 */
#include "transcode.h"

#include "iconv_converter.h"
#include "single_byte_page.h"
#include "utf8_codec.h"

namespace qdb_host {

namespace {

const WCHAR kReplacementUnit = 0xFFFD;

// The default character's bytes: its first character, as the page reads it.
std::string DefaultCharacter(const CodePage &page, const char *defaultChar)
{
    if (defaultChar == nullptr)
        return "?";
    const auto lead = static_cast<BYTE>(defaultChar[0]);
    // A lead byte takes the next byte along, unless the string ends there: then it stands alone.
    return std::string(defaultChar, IsLeadByte(page.id, lead) && defaultChar[1] != '\0' ? 2 : 1);
}

// A surrogate pair counts as one character: it is replaced once.
size_t UnitsOfCharacter(const WCHAR *unit, size_t left)
{
    // The length is tested first, so a high surrogate at the end of the text is never read past.
    // D83D DE00 counts 2 units, D83D alone 1.
    return left >= 2 && IsHighSurrogate(unit[0]) && IsLowSurrogate(unit[1]) ? 2 : 1;
}

} // namespace

bool MultiByteToUtf16(const CodePage &page, const char *data, size_t length, std::vector<WCHAR> &out, bool &replaced)
{
    replaced = false;
    switch (page.kind) {
    // The codec reports true when nothing was replaced, hence the negation.
    case PageKind::Utf8: replaced = !Utf8ToUtf16(data, length, out); return true;
    case PageKind::SingleByte: {
        const SingleBytePage *tables = SingleBytePageFor(page);
        if (tables == nullptr)
            return false;
        out.resize(length);
        for (size_t i = 0; i < length; ++i) {
            const auto byte = static_cast<unsigned char>(data[i]);
            replaced = replaced || !tables->IsMapped(byte);
            out[i] = tables->ToWide(byte);
        }
        return true;
    }
    case PageKind::DoubleByte: break;
    }
    const iconv_t descriptor = CachedDescriptor(page, Direction::ToUtf16);
    if (descriptor == nullptr)
        return false;
    // Only one byte is given up per refusal, so the byte after a refused lead byte is converted on
    // its own merits.
    ConvertAll(descriptor, data, length, out, [&replaced](const char *, size_t) {
        replaced = true;
        return Replacement{1, reinterpret_cast<const char *>(&kReplacementUnit), sizeof kReplacementUnit};
    });
    return true;
}

bool Utf16ToMultiByte(const CodePage &page, const WCHAR *data, size_t length, const char *defaultChar, std::string &out,
                      bool &replaced)
{
    replaced = false;
    if (page.kind == PageKind::Utf8) {
        replaced = !Utf16ToUtf8(data, length, out);
        return true;
    }
    const std::string fallback = DefaultCharacter(page, defaultChar);
    if (page.kind == PageKind::SingleByte) {
        const SingleBytePage *tables = SingleBytePageFor(page);
        if (tables == nullptr)
            return false;
        out.clear();
        out.reserve(length);
        for (size_t i = 0; i < length;) {
            const size_t units = UnitsOfCharacter(data + i, length - i);
            // The table is indexed by a single unit, so a pair is not looked up: D83D DE00 gives
            // the default character once, not twice.
            const int byte = units == 1 ? tables->FromWide(data[i]) : -1;
            if (byte < 0) {
                replaced = true;
                out += fallback;
            } else {
                out += static_cast<char>(byte);
            }
            i += units;
        }
        return true;
    }
    const iconv_t descriptor = CachedDescriptor(page, Direction::FromUtf16);
    if (descriptor == nullptr)
        return false;
    std::vector<WCHAR> untagged;
    // This comes before bytes and the byte count are taken from data and length, and untagged
    // lives until ConvertAll is done, since the text converted may be the one held there.
    ExposeTagCharacters(data, length, untagged);
    const char *bytes = reinterpret_cast<const char *>(data);
    ConvertAll(descriptor, bytes, length * sizeof(WCHAR), out, [&](const char *at, size_t left) {
        replaced = true;
        // The callback is handed bytes, while characters are counted in units: a refused pair
        // skips 4 bytes, any other unit 2.
        const size_t units = UnitsOfCharacter(reinterpret_cast<const WCHAR *>(at), left / sizeof(WCHAR));
        return Replacement{units * sizeof(WCHAR), fallback.data(), fallback.size()};
    });
    return true;
}

} // namespace qdb_host
