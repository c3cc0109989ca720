/*
 * Maps code-page numbers and locale charset names to the pages the layer can convert, and caches
 * which of them is the ANSI page. The cache is one 64-bit word, g_ansiPage, stamped with the
 * generation of the setting it was found for. AnsiPage compares that stamp with the current
 * generation and calls FindAnsiPage when they differ; NoteAnsiCodePageSet makes the stamp stale.
 * The environment functions supply the default page from the locale variables.
 */
#include "code_pages.h"

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/text_convert.h"
#include "qdb/host/codepage.h"

namespace qdb_host {

namespace {

constexpr UINT kThreadAnsiCodePage = 3;

} // namespace

// UTF-8 first: kUtf8PagePlace.
const CodePage kCodePages[] = {
    {65001, PageKind::Utf8, "UTF-8"},
    {949, PageKind::DoubleByte, "CP949"},
    {932, PageKind::DoubleByte, "CP932"},
    {936, PageKind::DoubleByte, "CP936"},
    {950, PageKind::DoubleByte, "CP950"},
    {874, PageKind::SingleByte, "CP874"},
    {1250, PageKind::SingleByte, "CP1250"},
    {1251, PageKind::SingleByte, "CP1251"},
    {1252, PageKind::SingleByte, "CP1252"},
    {1253, PageKind::SingleByte, "CP1253"},
    {1254, PageKind::SingleByte, "CP1254"},
    {1255, PageKind::SingleByte, "CP1255"},
    {1256, PageKind::SingleByte, "CP1256"},
    {1257, PageKind::SingleByte, "CP1257"},
    {1258, PageKind::SingleByte, "CP1258"},
    {437, PageKind::SingleByte, "CP437"},
    {850, PageKind::SingleByte, "CP850"},
    {20127, PageKind::SingleByte, "ASCII"},
    {28591, PageKind::SingleByte, "ISO-8859-1"},
    {28592, PageKind::SingleByte, "ISO-8859-2"},
    {28595, PageKind::SingleByte, "ISO-8859-5"},
    {28597, PageKind::SingleByte, "ISO-8859-7"},
    {28605, PageKind::SingleByte, "ISO-8859-15"},
    {20866, PageKind::SingleByte, "KOI8-R"},
};

namespace {

// Locale charset names, upper-cased without '-' and '_', and their pages.
const struct {
    const char *charset;
    UINT codePage;
} kCharsets[] = {
    {"UTF8", 65001},     {"EUCKR", 949},      {"CP949", 949},       {"UHC", 949},        {"SJIS", 932},
    {"SHIFTJIS", 932},   {"CP932", 932},      {"GBK", 936},         {"GB2312", 936},     {"CP936", 936},
    {"EUCCN", 936},      {"BIG5", 950},       {"CP950", 950},       {"ISO88591", 28591}, {"ISO88592", 28592},
    {"ISO88595", 28595}, {"ISO88597", 28597}, {"ISO885915", 28605}, {"KOI8R", 20866},    {"CP1250", 1250},
    {"CP1251", 1251},    {"CP1252", 1252},    {"CP1253", 1253},     {"CP1254", 1254},    {"CP1255", 1255},
    {"CP1256", 1256},    {"CP1257", 1257},    {"CP1258", 1258},     {"TIS620", 874},
};

// Drops the modifier after '@' as well as the separators: "ISO-8859-15@euro" becomes "ISO885915",
// which the table maps to 28605.
std::string NormalisedCharset(const char *charset)
{
    std::string name;
    for (const char *p = charset; *p != '\0' && *p != '@'; ++p) {
        if (*p != '-' && *p != '_')
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    }
    return name;
}

const CodePage *PageWithId(UINT codePage)
{
    for (const CodePage &page : kCodePages) {
        if (page.id == codePage)
            return &page;
    }
    return nullptr;
}

} // namespace

// Starts at 1 while the stamp in g_ansiPage starts at 0, so the first AnsiPage call does a
// look-up.
std::atomic<unsigned> g_ansiCodePageGeneration{1};
std::atomic<uint64_t> g_ansiPage{0};

const CodePage *FindAnsiPage()
{
    // Read before the page number. If the setting changes in between, the result carries the old
    // generation and the next AnsiPage call looks again; in the other order an old page could be
    // recorded as current.
    const unsigned generation = g_ansiCodePageGeneration.load(std::memory_order_acquire);
    const CodePage *page = PageWithId(AfxGetAnsiCodePage());
    // The place is the table index plus 1, leaving 0 for an unsupported page, so that answer is
    // cached too. Page 949, at index 1, found in generation 1 is stored as 0x100000002.
    const uint64_t place = page != nullptr ? static_cast<uint64_t>(page - kCodePages) + 1 : 0;
    g_ansiPage.store(static_cast<uint64_t>(generation) << 32 | place, std::memory_order_release);
    return page;
}

bool FoundAnsiPageIsUtf8()
{
    const CodePage *page = FindAnsiPage();
    return page != nullptr && page->kind == PageKind::Utf8;
}

// Must run after the new number is stored: a thread that sees the new generation then also sees
// the new page.
void NoteAnsiCodePageSet() { g_ansiCodePageGeneration.fetch_add(1, std::memory_order_acq_rel); }

const CodePage *FindCodePage(UINT codePage)
{
    // These numbers stand for the current setting, so they go through the cache; others are
    // searched in the table directly.
    if (codePage == CP_ACP || codePage == CP_OEMCP || codePage == kThreadAnsiCodePage)
        return AnsiPage();
    return PageWithId(codePage);
}

UINT CodePageOfCharset(const char *charset)
{
    const std::string name = NormalisedCharset(charset);
    for (const auto &entry : kCharsets) {
        if (name == entry.charset)
            return entry.codePage;
    }
    return CP_UTF8;
}

// LANG=ko_KR.EUC-KR gives 949. With LC_ALL=C set as well the answer is UTF-8, since LC_ALL decides
// and names no charset after a dot.
UINT CodePageOfEnvironment()
{
    // The first of these that is set and not empty decides, as setlocale would.
    const char *locale = nullptr;
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            locale = value;
            break;
        }
    }
    if (locale == nullptr)
        return CP_UTF8;
    const char *dot = std::strchr(locale, '.');
    return dot == nullptr ? CP_UTF8 : CodePageOfCharset(dot + 1);
}

// Takes a real page number: CP_ACP is not resolved here and gives false. Page 932 has a gap
// between its two ranges for single-byte katakana, so 0xB1 is a lead byte in 949 but not in 932.
bool IsLeadByte(UINT codePage, BYTE byte)
{
    switch (codePage) {
    case 949:
    case 936:
    case 950: return byte >= 0x81 && byte <= 0xFE;
    case 932: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    default: return false;
    }
}

} // namespace qdb_host
