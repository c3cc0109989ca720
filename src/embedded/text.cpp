#include "text.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include <sqlite3.h>

#include "host/text_convert.h"
#include "qdb/embedded/unicode.h"
#include "qdb/host/codepage.h"
#include "embedded/raise.h"

namespace qdb_embedded {

namespace {

// The console's own code page, or 0 when the callers' text is in the ANSI code page.
UINT ConsoleOwnPage()
{
    const UINT codePage = GetConsoleCP();
    return codePage == 0 || codePage == AfxGetAnsiCodePage() ? 0 : codePage;
}

// Through UTF-16 to the console's page.
bool Utf8ToConsolePage(UINT codePage, const char *data, size_t length, std::string &out)
{
    std::string utf8(data, length);
    std::unique_ptr<unsigned short, decltype(&std::free)> wide(
        CQDBUnicode::UTF8ToUnicode(reinterpret_cast<const unsigned char *>(utf8.c_str())), &std::free);
    if (!wide)
        return false;
    const auto *units = reinterpret_cast<LPCWSTR>(wide.get());
    int size = WideCharToMultiByte(codePage, WC_COMPOSITECHECK, units, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        out.clear();
        return true;
    }
    out.resize(static_cast<size_t>(size));
    int written = WideCharToMultiByte(codePage, WC_COMPOSITECHECK, units, -1, &out[0], size, nullptr, nullptr);
    out.resize(static_cast<size_t>(size - 1));
    return written == size;
}

} // namespace

bool Utf8ToMbcs(const char *data, size_t length, std::string &out)
{
    const UINT codePage = ConsoleOwnPage();
    return codePage == 0 ? qdb_host::Utf8ToAnsi(data, length, out) : Utf8ToConsolePage(codePage, data, length, out);
}

CString MbcsColumnText(const char *utf8)
{
    // Up to the first zero byte (measuring it here is cheaper than asking the
    // engine for its size).
    const size_t length = utf8 != nullptr ? std::strlen(utf8) : 0;
    if (length == 0)
        return CString();
    const UINT codePage = ConsoleOwnPage();
    if (codePage == 0) {
        // Under the UTF-8 page most texts pass unchanged: then the result is
        // built once, from the engine's bytes. Another page's conversion
        // finds that for itself, in the same walk.
        if (!qdb_host::AnsiPageIsUtf8())
            return CString(qdb_host::Utf8ToAnsi(utf8, length));
        if (qdb_host::IsValidUtf8(utf8, length))
            return CString(utf8, static_cast<int>(length));
        return CString(qdb_host::Utf8ToAnsiChanged(utf8, length));
    }
    // What a failed conversion leaves is returned as it is.
    std::string converted;
    Utf8ToConsolePage(codePage, utf8, length, converted);
    return CString(std::move(converted));
}

void MbcsColumnTextInto(const char *utf8, CString &out)
{
    const size_t length = utf8 != nullptr ? std::strlen(utf8) : 0;
    if (length != 0 && ConsoleOwnPage() == 0 && qdb_host::Utf8PassesToAnsi(utf8, length))
        out.SetString(utf8, static_cast<int>(length));
    else
        out = MbcsColumnText(utf8);
}

int BindAnsiText(sqlite3_stmt *stmt, int index, const char *bytes, std::string &buffer)
{
    if (bytes == nullptr || *bytes == '\0')
        return sqlite3_bind_text(stmt, index, "", 0, SQLITE_STATIC);
    const size_t length = std::strlen(bytes);
    // Under the UTF-8 page, the common one, valid text is bound as it is.
    if (qdb_host::AnsiPageIsUtf8() && qdb_host::IsValidUtf8(bytes, length))
        return sqlite3_bind_text(stmt, index, bytes, static_cast<int>(length), SQLITE_TRANSIENT);
    std::string_view utf8;
    if (!qdb_host::AnsiToUtf8(bytes, length, buffer, utf8))
        RaiseRefusal({QDBDIAG_EMBEDDED, "CQDBStatement::Bind"}, -1, nullptr,
                     "the text cannot be converted from the ANSI code page to UTF-8", sqlite3_sql(stmt));
    return sqlite3_bind_text(stmt, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace qdb_embedded
