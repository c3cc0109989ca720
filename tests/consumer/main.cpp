// Builds against the public headers only, together with the C headers of the
// components (ODBC first, SQLite after; tests/host/header_order_test.cpp
// builds the other order), and makes calls into the library. It prints the
// version of the headers and of the loaded library, which must agree.
#include <sql.h>
#include <sqlext.h>
#include <qdb/qdb.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>

int main()
{
    CString text;
    text.Format("%s %I64d", "qdb", static_cast<__int64>(1) << 40);
    std::printf("%s\n", text.GetString());
    std::printf("headers %d.%d.%d (%s), library %s\n", QDB_VERSION_MAJOR, QDB_VERSION_MINOR, QDB_VERSION_PATCH,
                QDB_VERSION_STRING, qdbVersion());
    return text == "qdb 1099511627776" && std::strcmp(qdbVersion(), QDB_VERSION_STRING) == 0 ? 0 : 1;
}
