// The operations of CDBControl that change the tables of its database file.

#include <new>

#include "engine.h"
#include "sqltext/literal.h"
#include "qdb/gridstore/dbcontrol.h"
#include "sqltext/names.h"

using qdb_gridstore::Exec;
using qdb_gridstore::ExecShowingFailure;
using qdb_gridstore::ShowStop;

namespace {

// The column type words by type code; a code outside the table adds none.
const char *TypeWord(long nType)
{
    // Codes 1 to 4 match those TypeOfField returns. Code 0 has no counterpart there: such a column
    // is declared INTEGER and reads back as 1.
    static const char *const words[] = {" INTEGER PRIMARY KEY", " INTEGER", " FLOAT", " TEXT", " BLOB"};
    return nType >= 0 && nType < static_cast<long>(sizeof words / sizeof *words) ? words[nType] : "";
}

// "CREATE TABLE name(a, b, ...)" from the column definitions definitionAt(0..count-1).
template <class DefinitionAt> CString CreateStatement(const CString &strTable, int count, DefinitionAt definitionAt)
{
    // Table "t" with the definitions "id INTEGER" and "name TEXT" gives "CREATE TABLE t(id
    // INTEGER, name TEXT)". A count of 0 gives empty parentheses, which the engine rejects as a
    // syntax error.
    CString sql = "CREATE TABLE " + strTable + "(";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            sql += ", ";
        sql += definitionAt(i);
    }
    return sql + ")";
}

} // namespace

// Each entry of arColumns is a full column definition. The outcome of the CREATE is not reported:
// the returned code is that of the select that follows, so a table that exists already still gives
// SQLITE_OK.
int CDBControl::CreateDBTable(CString strTable, CStringArray &arColumns)
try {
    const qdb_diagnostics::OperationScope scope(qdb_gridstore::Member("CDBControl::CreateDBTable"));
    const CString sql =
        CreateStatement(strTable, arColumns.GetSize(), [&arColumns](int i) { return arColumns.GetAt(i); });
    CString ignored;
    // The definitions are the caller's SQL.
    Exec(m_pDB, sql, nullptr, nullptr, ignored, qdb_gridstore::Run::everyStatement);
    return GetDBDataAll(nullptr, strTable, 0, CString());
} catch (const std::bad_alloc &) {
    return qdb_gridstore::ReportNoMemory();
}

// Builds each definition from a name and a type code. Unlike the other overload, it shows a failed
// CREATE and returns its code without querying the table.
int CDBControl::CreateDBTable(CString strTable, CStringArray &arNames, CLongArray &arTypes)
try {
    const qdb_diagnostics::OperationScope scope(qdb_gridstore::Member("CDBControl::CreateDBTable"));
    const CString sql = CreateStatement(strTable, arNames.GetSize(), [&](int i) {
        // A missing code is read as no type word rather than outside the list.
        const long *pType = i < arTypes.GetSize() ? arTypes.GetAt(i) : nullptr;
        return arNames.GetAt(i) + (pType ? TypeWord(*pType) : "");
    });
    const int code = ExecShowingFailure(m_pDB, sql);
    // The null target means that no rows are stored, but the select still clears the rows this
    // control held.
    return code != SQLITE_OK ? code : GetDBDataAll(nullptr, strTable, 0, CString());
} catch (const std::bad_alloc &) {
    return qdb_gridstore::ReportNoMemory();
}

int CDBControl::DeleteTable(CString strTable)
try {
    const qdb_diagnostics::OperationScope scope(qdb_gridstore::Member("CDBControl::DeleteTable"));
    const CString sql = "DROP TABLE " + strTable;
    CString message;
    // RunQueryDirect runs every statement in its text, so the check has to come first: a strTable
    // that carries a second statement is refused before anything is dropped.
    if (qdb_gridstore::CheckOneStatement(m_pDB, sql, message) != SQLITE_OK) {
        qdb_diagnostics::TellRefusal(qdb_gridstore::kStore, SQLITE_ERROR, message, sql);
        ShowStop(message);
        return SQLITE_ERROR;
    }
    CString scratch;
    return RunQueryDirect(sql, scratch, TRUE);
} catch (const std::bad_alloc &) {
    return qdb_gridstore::ReportNoMemory();
}

void CDBControl::FormatV(CString &strOut, const char *pszFormat, va_list args) { strOut.FormatV(pszFormat, args); }

// The format and its arguments make the list between the parentheses: "%d, '%s'" with 7 and "red"
// gives "values (7, 'red')". Text is not quoted here, so the format must supply the quotes.
int CDBControl::InsertDBData(CString strTable, const char *pszFormat, ...)
try {
    const qdb_diagnostics::OperationScope scope(qdb_gridstore::Member("CDBControl::InsertDBData"));
    CString values;
    va_list args;
    va_start(args, pszFormat);
    // va_end must run before the function is left. The inner handler calls it and throws on, and
    // the outer handler then reports the lack of memory.
    try {
        FormatV(values, pszFormat, args);
    } catch (const std::bad_alloc &) {
        va_end(args);
        throw;
    }
    va_end(args);

    // The values list is the caller's SQL.
    return ExecShowingFailure(m_pDB, "insert into " + strTable + " values (" + values + ")",
                              qdb_gridstore::Run::everyStatement);
} catch (const std::bad_alloc &) {
    return qdb_gridstore::ReportNoMemory();
}

// Deletes all rows whose key field equals the value, not just one. No matching row is no error for
// the engine.
int CDBControl::DeleteDBData(CString strTable, CString strKeyField, CString strKeyValue)
try {
    const qdb_diagnostics::OperationScope scope(qdb_gridstore::Member("CDBControl::DeleteDBData"));
    return ExecShowingFailure(m_pDB, "delete from " + strTable + " where " + strKeyField + " = " +
                                         qdb_sqltext::SqlLiteral(strKeyValue));
} catch (const std::bad_alloc &) {
    return qdb_gridstore::ReportNoMemory();
}

// Sets the columns in m_szFieldNameArray to arValues by position, in each row that matches the
// key. The names are those of the last query that returned a row or of the last listing into that
// array, so strTable should be the table they came from.
int CDBControl::ModifyData(CString strTable, CString strKeyField, CString strKeyValue, CStringArray &arValues)
try {
    const qdb_diagnostics::OperationScope scope(qdb_gridstore::Member("CDBControl::ModifyData"));
    // Equal sizes keep the loop below within both lists. Only the count is compared, not whether
    // the names belong to strTable.
    if (arValues.GetSize() != m_szFieldNameArray.GetSize()) {
        qdb_diagnostics::TellRefusal(qdb_gridstore::kStore, SQLITE_RANGE,
                                     "the number of values differs from the number of fields of the last query");
        ShowStop(qdb_gridstore::LocalText("데이타 개수가 틀림 !"));
        return SQLITE_RANGE;
    }
    CString sql = "update " + strTable + " set ";
    for (int i = 0; i < arValues.GetSize(); ++i) {
        if (i > 0)
            sql += ", ";
        // The names come from the file through the last query: each stays one name.
        sql +=
            qdb_sqltext::PlacedName(m_szFieldNameArray.GetAt(i)) + " = " + qdb_sqltext::SqlLiteral(arValues.GetAt(i));
    }
    // The condition is tested against the old values, so a row can be given a new key: with id 7
    // as the key and 8 as the value for id, row 7 becomes row 8.
    sql += " where " + strKeyField + " = " + qdb_sqltext::SqlLiteral(strKeyValue);
    return ExecShowingFailure(m_pDB, sql);
} catch (const std::bad_alloc &) {
    return qdb_gridstore::ReportNoMemory();
}
