// The public header between the component headers, in the order that
// tests/consumer does not use: <sqlite3.h> before it, <sql.h> and <sqlext.h>
// after it (sqltypes.h then meets the framework's names already declared).
#include <sqlite3.h>

#include <qdb/qdb.h>

#include <sql.h>
#include <sqlext.h>

#include <gtest/gtest.h>

#include <type_traits>

namespace {

TEST(Headers, FrameworkTypesKeepTheirWidthsBesideTheComponentHeaders)
{
    static_assert(std::is_same_v<BOOL, int>, "BOOL");
    static_assert(sizeof(LONG) == 4 && sizeof(DWORD) == 4 && sizeof(UINT) == 4, "32-bit LONG, DWORD, UINT");
    static_assert(sizeof(WORD) == 2 && sizeof(BYTE) == 1 && sizeof(__int64) == 8, "WORD, BYTE, __int64");

    // Names of all three headers in one expression.
    const BOOL ok = SQL_SUCCEEDED(SQL_SUCCESS_WITH_INFO) && SQLITE_OK == 0;
    CString text;
    text.Format("%d %u", ok, static_cast<DWORD>(SQL_NTS));
    EXPECT_EQ(text, "1 4294967293");
}

} // namespace
