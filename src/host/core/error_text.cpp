#include "host/error_text.h"

#include <cstring>

#include "qdb/host/codepage.h"

namespace qdb_host {

namespace {

// Bytes of the character starting at text[0] in the ANSI code page: a
// double-byte character, or a whole UTF-8 sequence under code page 65001.
size_t CharacterLength(const unsigned char *text, bool utf8)
{
    if (text[0] < 0x80)
        return 1;
    if (utf8) {
        const size_t length = text[0] >= 0xF0 ? 4 : text[0] >= 0xE0 ? 3 : text[0] >= 0xC0 ? 2 : 1;
        for (size_t i = 1; i < length; ++i)
            if ((text[i] & 0xC0) != 0x80)
                return i;
        return length;
    }
    return IsDBCSLeadByte(text[0]) && text[1] != 0 ? 2 : 1;
}

} // namespace

BOOL CopyErrorText(const char *text, LPTSTR lpszError, UINT nMaxError, UINT *pnHelpContext)
{
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    if (lpszError == nullptr || nMaxError == 0)
        return FALSE;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    const bool utf8 = AfxGetAnsiCodePage() == CP_UTF8;
    const size_t room = nMaxError - 1;
    size_t length = 0;
    for (const size_t total = std::strlen(text); length < total;) {
        const size_t next = length + CharacterLength(bytes + length, utf8);
        if (next > room)
            break;
        length = next;
    }
    std::memcpy(lpszError, text, length);
    lpszError[length] = '\0';
    return TRUE;
}

} // namespace qdb_host
