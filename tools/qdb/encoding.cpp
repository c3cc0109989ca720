/*
 * Carries text between the terminal's code page, the application's and UTF-8, with UTF-16 as the
 * step between. UseCodePage sets the two pages that the conversions read, so it has to run before
 * them; until then both are UTF-8. Arguments are converted strictly and fail on a character that
 * would be lost, while output is converted leniently. Stored names are first tested for valid
 * UTF-8 to choose the page they are read in.
 */
#include "encoding.h"

#include <vector>

#include "failure.h"

namespace qdbtool {

namespace {

UINT g_terminal = CP_UTF8;
UINT g_application = CP_UTF8;

// Converts text from one code page to another through UTF-16, appending to
// out. Strict: false, with out as it was, when the text is not valid in its
// page or a character has no counterpart in the other; otherwise replaced.
bool Convert(UINT from, UINT to, std::string_view text, std::string &out, bool strict)
{
    if (text.empty())
        return true;
    // With equal pages the bytes are copied as they are. Only strict UTF-8 is checked first; if it
    // is invalid, it goes on to the conversion below, which refuses it.
    if (from == to && (!strict || from != CP_UTF8 || IsValidUtf8(text))) {
        out.append(text);
        return true;
    }
    // Keeps its capacity from call to call, which spares an allocation per cell. It is shared by
    // all calls, so two threads must not convert at once.
    static std::vector<WCHAR> wide;
    const int length = static_cast<int>(text.size());
    const DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
    // The first call only measures and the second fills; the same pattern follows for the way
    // back.
    const int units = MultiByteToWideChar(from, flags, text.data(), length, nullptr, 0);
    if (units <= 0)
        return false;
    wide.resize(static_cast<size_t>(units));
    MultiByteToWideChar(from, flags, text.data(), length, wide.data(), units);
    const int bytes = WideCharToMultiByte(to, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return false;
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(bytes));
    // UTF-8 has a counterpart for every character and no default to report.
    BOOL usedDefault = FALSE;
    // WideCharToMultiByte fails for UTF-8 if it is given a place to report a default character,
    // hence the null pointer there.
    WideCharToMultiByte(to, 0, wide.data(), units, &out[start], bytes, nullptr,
                        strict && to != CP_UTF8 ? &usedDefault : nullptr);
    if (usedDefault) {
        // Takes back what was appended, so a strict failure leaves the caller's text unchanged.
        out.resize(start);
        return false;
    }
    return true;
}

// The page a stored name is read in (see AppendNameForTerminal).
UINT PageOfName(std::string_view stored) { return IsValidUtf8(stored) ? CP_UTF8 : g_application; }

} // namespace

void UseCodePage(UINT codePage)
{
    // Must be read before AfxSetAnsiCodePage below, which replaces the value.
    g_terminal = AfxGetAnsiCodePage();
    g_application = codePage != 0 ? codePage : g_terminal;
    AfxSetAnsiCodePage(g_application);
}

UINT TerminalCodePage() { return g_terminal; }
UINT ApplicationCodePage() { return g_application; }

bool IsConvertedCodePage(UINT codePage)
{
    WCHAR wide[2];
    // CP_ACP and CP_OEMCP are refused because they stand for whichever page is current and name
    // none themselves.
    return codePage != CP_ACP && codePage != CP_OEMCP && MultiByteToWideChar(codePage, 0, "A", 1, wide, 2) == 1;
}

CString ArgumentText(const std::string &typed, const char *what)
{
    std::string converted;
    if (!Convert(g_terminal, g_application, typed, converted, true))
        throw UsageFailure(std::string(what) + " \"" + typed + "\" is not text of code page " +
                           std::to_string(g_application) + " (typed in code page " + std::to_string(g_terminal) + ")");
    return CString(std::move(converted));
}

void AppendForTerminal(std::string_view text, std::string &out)
{
    Convert(g_application, g_terminal, text, out, false);
}

void AppendAsUtf8(std::string_view text, std::string &out) { Convert(g_application, CP_UTF8, text, out, false); }

std::string ForTerminal(std::string_view text)
{
    std::string out;
    AppendForTerminal(text, out);
    return out;
}

void AppendNameForTerminal(std::string_view stored, std::string &out)
{
    Convert(PageOfName(stored), g_terminal, stored, out, false);
}

void AppendNameAsUtf8(std::string_view stored, std::string &out)
{
    Convert(PageOfName(stored), CP_UTF8, stored, out, false);
}

std::string NameForTerminal(std::string_view stored)
{
    std::string out;
    AppendNameForTerminal(stored, out);
    return out;
}

CString NameInCodePage(std::string_view stored)
{
    std::string out;
    Convert(PageOfName(stored), g_application, stored, out, false);
    return CString(std::move(out));
}

// Also refuses overlong forms and surrogates. The bytes E2 82 AC give 0x2, then 0x82, then 0x20AC,
// which is above the minimum 0x800 and passes.
bool IsValidUtf8(std::string_view text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int trail;
        unsigned int minimum, code;
        // C0 and C1 could only begin overlong forms, and leads above F4 only codes beyond
        // 0x10FFFF.
        if (lead >= 0xC2 && lead <= 0xDF) {
            trail = 1, minimum = 0x80, code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trail = 2, minimum = 0x800, code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trail = 3, minimum = 0x10000, code = lead & 0x07;
        } else {
            return false;
        }
        // The lead and its trail need trail + 1 bytes; this keeps the loop below from reading past
        // the end of a text cut short.
        if (end - p <= trail)
            return false;
        for (int i = 1; i <= trail; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // E0 80 80 decodes to 0, below 0x800, and is refused as overlong.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += trail + 1;
    }
    return true;
}

} // namespace qdbtool
