// MultiByteToWideChar and WideCharToMultiByte in the Windows form: lengths of
// -1 mean zero-terminated (the terminator converted and counted), an output
// length of 0 asks for the length needed, and a result that does not fit
// gives 0. The conversion goes through a per-thread scratch buffer, so a call
// allocates nothing once the buffer has grown to the texts in use.

#include "qdb/host/codepage.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "code_pages.h"
#include "transcode.h"

namespace {

size_t WideLength(const WCHAR *text)
{
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

template <class Unit> int CopyOut(const Unit *converted, size_t count, Unit *out, int outLength)
{
    if (count > static_cast<size_t>(INT32_MAX))
        return 0;
    if (outLength == 0)
        return static_cast<int>(count);
    if (count > static_cast<size_t>(outLength))
        return 0;
    std::copy(converted, converted + count, out);
    return static_cast<int>(count);
}

} // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteLength, LPWSTR wideChar,
                        int wideCharLength)
{
    if (multiByte == nullptr || multiByteLength == 0 || multiByteLength < -1 || wideCharLength < 0 ||
        (wideCharLength > 0 && wideChar == nullptr))
        return 0;
    const qdb_host::CodePage *page = qdb_host::FindCodePage(codePage);
    if (page == nullptr)
        return 0;
    const size_t length = multiByteLength == -1 ? std::strlen(multiByte) + 1 : static_cast<size_t>(multiByteLength);
    thread_local std::vector<WCHAR> converted;
    bool replaced = false;
    if (!qdb_host::MultiByteToUtf16(*page, multiByte, length, converted, replaced))
        return 0;
    if (replaced && (flags & MB_ERR_INVALID_CHARS) != 0)
        return 0;
    return CopyOut(converted.data(), converted.size(), wideChar, wideCharLength);
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wideChar, int wideCharLength, LPSTR multiByte,
                        int multiByteLength, LPCSTR defaultChar, BOOL *usedDefaultChar)
{
    if (wideChar == nullptr || wideCharLength == 0 || wideCharLength < -1 || multiByteLength < 0 ||
        (multiByteLength > 0 && multiByte == nullptr))
        return 0;
    const qdb_host::CodePage *page = qdb_host::FindCodePage(codePage);
    if (page == nullptr)
        return 0;
    // As on Windows, UTF-8 has no default character to ask for or report.
    if (page->kind == qdb_host::PageKind::Utf8 && (defaultChar != nullptr || usedDefaultChar != nullptr))
        return 0;
    const size_t length = wideCharLength == -1 ? WideLength(wideChar) + 1 : static_cast<size_t>(wideCharLength);
    thread_local std::string converted;
    bool replaced = false;
    if (!qdb_host::Utf16ToMultiByte(*page, wideChar, length, defaultChar, converted, replaced))
        return 0;
    if (usedDefaultChar != nullptr)
        *usedDefaultChar = replaced ? TRUE : FALSE;
    return CopyOut(converted.data(), converted.size(), multiByte, multiByteLength);
}
