// The listings of CDBControl: table names, row counts, field names and types.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "engine.h"
#include "qdb/gridstore/dbcontrol.h"
#include "sqltext/names.h"

using qdb_gridstore::GetTable;
using qdb_gridstore::ResultTable;
using qdb_gridstore::ShowStop;

namespace {

// sqlite3_get_table, showing a failure's message in the stop box.
int GetTableShowingFailure(sqlite3 *db, const char *sql, ResultTable &table)
{
    CString message;
    const int code = GetTable(db, sql, table, message);
    if (code != SQLITE_OK)
        ShowStop(message);
    return code;
}

} // namespace

void CDBControl::GetTableName(CStringArray &arNames)
try {
    const qdb_diagnostics::OperationScope scope(qdb_gridstore::Member("CDBControl::GetTableName"));
    ResultTable table;
    GetTableShowingFailure(m_pDB,
                           "SELECT name FROM (SELECT * FROM sqlite_master UNION ALL SELECT * FROM "
                           "sqlite_temp_master) WHERE type='table' ORDER BY name",
                           table);
    for (int row = 1; row <= table.RowCount(); ++row)
        arNames.Add(table.At(row, 0));
} catch (const std::bad_alloc &) {
    qdb_gridstore::ReportNoMemory();
}

long CDBControl::GetCountData(CString strTable)
try {
    const qdb_diagnostics::OperationScope scope(qdb_gridstore::Member("CDBControl::GetCountData"));
    ResultTable table;
    if (GetTableShowingFailure(m_pDB, "SELECT COUNT(*) FROM " + strTable, table) != SQLITE_OK)
        return -1;
    return table.RowCount() > 0 ? std::strtol(table.At(1, 0), nullptr, 10) : 0;
} catch (const std::bad_alloc &) {
    qdb_gridstore::ReportNoMemory();
    return -1;
}

int CDBControl::GetFieldNameAndType(CString strTable, CStringArray &arNames, CLongArray &arTypes)
try {
    const qdb_diagnostics::OperationScope scope(qdb_gridstore::Member("CDBControl::GetFieldNameAndType"));
    ResultTable table;
    const int code = GetTableShowingFailure(m_pDB, "SELECT * FROM " + strTable, table);
    // The engine gives no header for a result without rows.
    const int columns = table.RowCount() > 0 ? table.ColumnCount() : 0;
    for (int col = 0; col < columns; ++col) {
        const CString name = table.At(0, col);
        arNames.Add(name);
        // The type of the name just read, whichever lists the caller passed.
        // Owned here until the list holds it, should the list fail to grow.
        auto type = std::make_unique<long>(TypeOfField(strTable, name));
        arTypes.Add(type.get());
        type.release();
    }
    return code;
} catch (const std::bad_alloc &) {
    return qdb_gridstore::ReportNoMemory();
}

long CDBControl::GetFiledType(CString strTable, long nIndex)
try {
    const qdb_diagnostics::OperationScope scope(qdb_gridstore::Member("CDBControl::GetFiledType"));
    if (nIndex < 0 || nIndex >= m_szFieldNameArray.GetSize())
        return -1;
    return TypeOfField(strTable, m_szFieldNameArray.GetAt(static_cast<int>(nIndex)));
} catch (const std::bad_alloc &) {
    return -1;
}

long CDBControl::TypeOfField(const CString &strTable, const CString &strField)
{
    // The field name was read from the file; it stays one name.
    CString sql;
    sql.Format("SELECT (SELECT %s) FROM %s", qdb_sqltext::PlacedName(strField).GetString(),
               static_cast<const char *>(strTable));
    qdb_gridstore::StatementPtr statement;
    if (qdb_gridstore::Prepare(m_pDB, sql, statement) != SQLITE_OK || !statement)
        return -1;
    // The declared type only: the statement is never stepped. The comparison
    // is exact; the engine itself writes the standard type names in capitals.
    const char *declared = sqlite3_column_decltype(statement.get(), 0);
    if (!declared)
        return 3;
    static const struct {
        const char *name;
        long type;
    } types[] = {{"INTEGER", 1}, {"FLOAT", 2}, {"TEXT", 3}, {"BLOB", 4}};
    for (const auto &known : types)
        if (std::strcmp(declared, known.name) == 0)
            return known.type;
    return 3;
}
