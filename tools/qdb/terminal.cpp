/*
 * Measures and escapes text for the screen and tells what the terminal can show. DisplayWidth
 * decodes by the process's LC_CTYPE, so UseTerminalLocale has to run before it; until then the C
 * locale is in force and characters beyond ASCII are not measured properly. The box and escape
 * decisions go by TerminalCodePage instead.
 */
#include "terminal.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <unistd.h>

#include <qdb/qdb.h>

#include "encoding.h"

namespace qdbtool {

void UseTerminalLocale() { std::setlocale(LC_CTYPE, ""); }

int DisplayWidth(std::string_view text)
{
    int width = 0;
    std::mbstate_t state{};
    const char *p = text.data();
    size_t left = text.size();
    while (left > 0) {
        // ASCII skips the decoder and counts one column, control characters too, so text that may
        // hold them is measured after AppendVisible has spelled them out.
        if (static_cast<unsigned char>(*p) < 0x80) {
            ++width, ++p, --left;
            continue;
        }
        wchar_t wide = 0;
        const size_t used = std::mbrtowc(&wide, p, left, &state);
        // Invalid or cut-off sequence: the state is unspecified after an error, so it starts
        // afresh, and stepping a single byte lets decoding resume at the next character.
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2) || used == 0) {
            state = std::mbstate_t{};
            ++width, ++p, --left;
            continue;
        }
        const int columns = wcwidth(wide);
        // wcwidth gives -1 for an unprintable character, counted as one, and 0 for a combining
        // mark, which adds nothing to the letter before it.
        width += columns < 0 ? 1 : columns;
        p += used, left -= used;
    }
    return width;
}

bool StdoutShowsColour()
{
    const char *term = std::getenv("TERM");
    return isatty(STDOUT_FILENO) == 1 && std::getenv("NO_COLOR") == nullptr && term != nullptr &&
           std::strcmp(term, "dumb") != 0;
}

bool TerminalDrawsBoxes() { return TerminalCodePage() == CP_UTF8; }

void AppendVisible(std::string &out, std::string_view text)
{
    const bool utf8 = TerminalCodePage() == CP_UTF8;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        // In UTF-8, C2 80 to C2 9F are the C1 controls (CSI among them).
        if (utf8 && byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
            static_cast<unsigned char>(text[i + 1]) >= 0x80) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(text[++i]));
            out += escaped;
            continue;
        }
        // Bytes from 0x80 up pass unchanged, which keeps multibyte characters whole.
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
            continue;
        }
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        }
        }
    }
}

} // namespace qdbtool
