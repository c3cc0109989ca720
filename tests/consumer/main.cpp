// Builds against the public headers only, together with the C headers of the
// components (ODBC first, SQLite after; tests/host/header_order_test.cpp
// builds the other order), and makes calls into the library. Given a Jet
// file, it reads that file's Table1 through the DAO classes, which start the
// Jet reader program installed beside the library. Last it prints the version
// of the headers and of the loaded library, which must agree.
#include <sql.h>
#include <sqlext.h>
#include <qdb/qdb.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>

namespace {

// The number of fields of the file's Table1, or -1 when it cannot be read.
int Table1FieldCount(const char *path)
{
    try {
        CDaoDatabase db;
        db.Open(path);
        CDaoTableDef def(&db);
        def.Open("Table1");
        return def.GetFieldCount();
    } catch (CDaoException *e) {
        std::printf("jet: %s\n", e->m_pErrorInfo->m_strDescription.GetString());
        e->Delete();
        return -1;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1) {
        const int fields = Table1FieldCount(argv[1]);
        std::printf("jet: Table1 of %s has %d fields\n", argv[1], fields);
        if (fields != 9)
            return 1;
    }
    CString text;
    text.Format("%s %I64d", "qdb", static_cast<__int64>(1) << 40);
    std::printf("%s\n", text.GetString());
    std::printf("headers %d.%d.%d (%s), library %s\n", QDB_VERSION_MAJOR, QDB_VERSION_MINOR, QDB_VERSION_PATCH,
                QDB_VERSION_STRING, qdbVersion());
    return text == "qdb 1099511627776" && std::strcmp(qdbVersion(), QDB_VERSION_STRING) == 0 ? 0 : 1;
}
