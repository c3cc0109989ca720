/*
 * Copies an error text into a caller's buffer, cutting it between characters when it does not fit.
 */
#include "host/error_text.h"

#include <cstring>

#include "qdb/host/codepage.h"

namespace qdb_host {

BOOL CopyErrorText(const char *text, LPTSTR lpszError, UINT nMaxError, UINT *pnHelpContext)
{
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    if (lpszError == nullptr || nMaxError == 0)
        return FALSE;
    const size_t room = nMaxError - 1;
    size_t length = 0;
    for (const size_t total = std::strlen(text); length < total;) {
        // With nMaxError 4, room is 3: of two double-byte characters only the first, 2 bytes, is
        // copied.
        const size_t step = IsDBCSLeadByte(static_cast<BYTE>(text[length])) && length + 1 < total ? 2 : 1;
        if (length + step > room)
            break;
        length += step;
    }
    std::memcpy(lpszError, text, length);
    lpszError[length] = '\0';
    return TRUE;
}

} // namespace qdb_host
