// The stored CREATE text of a table, cut into field names and types by
// CQDB::GetFieldNameAndTypes. The input is the column list of a table,
// created in an in-memory database when the engine takes it. Inputs with a
// ';' are skipped: the text stays one statement.
#include <cstddef>
#include <cstdint>
#include <string>

#include <qdb/qdb.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string columns(reinterpret_cast<const char *>(data), size);
    if (columns.find_first_of(std::string(";\0", 2)) != std::string::npos)
        return 0;
    static CQDB *db = [] {
        auto *opened = new CQDB;
        opened->OpenDB(":memory:", false);
        return opened;
    }();
    try {
        db->ExecCommand(" DROP TABLE IF EXISTS t; ");
        if (db->ExecCommand((" CREATE TABLE t(" + columns + ") ").c_str()) != 0)
            return 0;
        CMapStringToString fields;
        if (!db->GetFieldNameAndTypes("t", fields))
            __builtin_trap();
    } catch (CQDBException *e) {
        e->Delete();
    }
    return 0;
}
