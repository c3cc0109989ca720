// Builds against the public headers only, together with the C headers of the
// components (ODBC first, SQLite after; tests/host/header_order_test.cpp
// builds the other order), and makes one call into the library.
#include <sql.h>
#include <sqlext.h>
#include <qdb/qdb.h>
#include <sqlite3.h>

#include <cstdio>

int main()
{
    CString text;
    text.Format("%s %I64d", "qdb", static_cast<__int64>(1) << 40);
    std::printf("%s\n", text.GetString());
    return text == "qdb 1099511627776" ? 0 : 1;
}
