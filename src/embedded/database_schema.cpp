// CQDB: questions about the tables of the main database, and adding a column.
#include "qdb/embedded/database.h"

#include <sqlite3.h>
#include <new>

#include "sqlite_support/statement.h"
#include "qdb/embedded/exception.h"
#include "embedded/raise.h"
#include "sqltext/literal.h"

using qdb_diagnostics::OperationScope;
using qdb_sqlite::StatementPtr;
using qdb_sqltext::SqlLiteral;

namespace {

// The one-row query of every column of a table, for its column list.
CString AllColumnsQuery(const CString &table)
{
    // The engine takes a single-quoted word as a name where a table is expected, so Parts gives
    // SELECT * FROM 'Parts' LIMIT 1. The columns are known from compiling, so an empty table
    // answers too.
    CString sql;
    sql.Format(" SELECT * FROM '%s' LIMIT 1; ", table.GetString());
    return sql;
}

// The scope of a schema member: failures inside are told as that member.
qdb_diagnostics::Site Member(const char *operation) { return {QDBDIAG_EMBEDDED, operation}; }

} // namespace

// Raises on a closed connection, where most questions below answer with an empty value. The test
// must come before Compile, which would give null for it without a reason.
CQDBStatement CQDB::CompilePreparedQuery(const CString &sql)
{
    const OperationScope scope(Member("CQDB::CompilePreparedQuery"));
    if (!m_bOpen)
        qdb_embedded::RaiseRefusal(Member("CQDB::CompilePreparedQuery"), -1, nullptr, "the connection is not open",
                                   sql);
    CheckDB();
    return CQDBStatement(m_pDB, Compile(sql));
}

// The gate for most members below: it answers false on a closed connection or an empty name, so
// they need no test of their own. The name is compared with regard to letter case, and views do
// not count.
bool CQDB::IsExistTable(const CString &table)
try {
    const OperationScope scope(Member("CQDB::IsExistTable"));
    if (!m_bOpen || table.IsEmpty())
        return false;
    CString sql;
    // SqlLiteral brings its own quotes, so %s stands bare here, unlike the '%s' of the other
    // queries.
    sql.Format(" SELECT COUNT(rowid) FROM 'sqlite_master' WHERE type='table' AND name=%s; ",
               SqlLiteral(table).GetString());
    return ExecScalar(sql) > 0;
} catch (const std::bad_alloc &) {
    // This must not return: leaving the handler of a function that gives a value, without giving
    // one, is undefined.
    qdb_embedded::RaiseNoMemory();
}

// The engine's own tables, such as sqlite_sequence, are counted too. A closed connection gives 0,
// the same as a database without tables.
__int64 CQDB::GetTableCount()
try {
    const OperationScope scope(Member("CQDB::GetTableCount"));
    if (!m_bOpen)
        return 0;
    return ExecScalar(" SELECT COUNT(rowid) FROM 'sqlite_master' WHERE type='table'; ");
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

// A closed connection leaves names as it was. Otherwise the list is emptied before the query, so a
// raised error leaves it empty rather than with old names.
void CQDB::GetTableNames(CStringArray &names)
try {
    const OperationScope scope(Member("CQDB::GetTableNames"));
    if (!m_bOpen)
        return;
    names.RemoveAll();
    CQDBRecordSet rs = ExecQuery(" SELECT name FROM 'sqlite_master' WHERE type='table'; ");
    while (rs.Fetch())
        names.Add(rs.GetValueText(0));
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

bool CQDB::IsExistField(const CString &table, const CString &field)
try {
    const OperationScope scope(Member("CQDB::IsExistField"));
    if (field.IsEmpty() || !IsExistTable(table))
        return false;
    CString sql;
    // The field stands without quotes on purpose: in single quotes it would be a text constant,
    // which compiles whether or not the column exists.
    sql.Format(" SELECT %s FROM '%s' LIMIT 1; ", field.GetString(), table.GetString());
    // The column exists when its query compiles; whether the table has rows
    // says nothing about its columns.
    try {
        // A missing column is an ordinary answer here, so the failed compile is kept quiet.
        const qdb_diagnostics::QuietScope probe;
        StatementPtr stmt(Compile(sql));
        // The statement is only compiled, never stepped, so no row is read.
        return stmt && sqlite3_column_count(stmt.get()) > 0;
    } catch (CQDBException *e) {
        // The exception is caught by pointer and must be deleted here. Any compile error counts as
        // "no such field", while a lack of memory goes on to the outer handler.
        e->Delete();
        return false;
    }
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

int CQDB::GetFieldCount(const CString &table)
try {
    const OperationScope scope(Member("CQDB::GetFieldCount"));
    if (!IsExistTable(table))
        return 0;
    // An empty table still gives its full count, because ExecQuery returns a record set even when
    // the first step finds no row.
    return ExecQuery(AllColumnsQuery(table)).GetFieldCount();
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

CString CQDB::GetFieldName(const CString &table, int nIndex)
try {
    const OperationScope scope(Member("CQDB::GetFieldName"));
    if (!IsExistTable(table))
        return CString();
    StatementPtr stmt(Compile(AllColumnsQuery(table)));
    if (!stmt)
        return CString();
    // The engine gives null for an index below 0 or past the last column, which becomes an empty
    // string. The name belongs to the statement, so it is copied into the result before stmt
    // finalizes it.
    const char *name = sqlite3_column_name(stmt.get(), nIndex);
    return CString(name ? name : "");
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

int CQDB::GetFieldIndex(const CString &table, const CString &field)
try {
    const OperationScope scope(Member("CQDB::GetFieldIndex"));
    if (!IsExistTable(table))
        return -1;
    return ExecQuery(AllColumnsQuery(table)).GetFieldIndex(field);
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

CString CQDB::GetFieldMetaData(const CString &table, const CString &field)
try {
    const OperationScope scope(Member("CQDB::GetFieldMetaData"));
    if (!IsExistField(table, field))
        return CString();
    CheckDB();
    const char *declaredType = nullptr;
    const char *collation = nullptr;
    int bNotNull = 0, bPrimaryKey = 0, bAutoIncrement = 0;
    // Without a database name the engine looks through all attached databases, not just main. The
    // two texts it gives remain its own and are not freed here.
    if (sqlite3_table_column_metadata(m_pDB, nullptr, table.GetString(), field.GetString(), &declaredType, &collation,
                                      &bNotNull, &bPrimaryKey, &bAutoIncrement) != SQLITE_OK)
        return CString();
    CString description;
    // An absent part still leaves its separating blank: a plain column note of type TEXT gives
    // "note TEXT" followed by four blanks. Callers that compare the text must trim it.
    description.Format("%s %s %s %s %s %s", field.GetString(), declaredType ? declaredType : "",
                       bPrimaryKey ? " PRIMARY KEY " : "", bNotNull ? " NOT NULL " : "",
                       bAutoIncrement ? " AUTOINCREMENT " : "", "");
    return description;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

// Reads names and types out of the stored CREATE TABLE text. For t(id INTEGER PRIMARY KEY, note,
// price DECIMAL(10,2)) the map gets id with "INTEGER PRIMARY KEY", note with "TEXT", price with
// "DECIMAL(10" and "2)" with "TEXT". A table constraint becomes an entry in the same way. When the
// table is missing, map is left as it was.
bool CQDB::GetFieldNameAndTypes(const CString &table, CMapStringToString &map)
try {
    const OperationScope scope(Member("CQDB::GetFieldNameAndTypes"));
    if (!IsExistTable(table))
        return false;
    map.RemoveAll();
    CString sql;
    sql.Format(" SELECT sql FROM 'sqlite_master' WHERE type='table' AND name=%s; ", SqlLiteral(table).GetString());
    CString create;
    {
        CQDBRecordSet rs = ExecQuery(sql);
        if (!rs.IsEOF())
            create = rs.GetValueText(0);
    }
    if (create.IsEmpty())
        return false;

    // A plain text cut, as documented: commas inside parentheses cut too.
    const int open = create.Find('(');
    // The last parenthesis closes the list, so inner ones stay in the text and anything after it
    // is dropped. Without a pair the list is empty, and the result is true with an empty map.
    const int close = create.ReverseFind(')');
    CString rest = open >= 0 && close > open ? create.Mid(open + 1, close - open - 1) : CString();
    rest.Trim();
    while (!rest.IsEmpty()) {
        const int comma = rest.Find(',');
        CString item = comma < 0 ? rest : rest.Left(comma);
        // rest is shortened before an item can be skipped, so the loop ends even on empty items.
        rest = comma < 0 ? CString() : rest.Mid(comma + 1);
        rest.TrimLeft();
        item.Trim();
        if (item.IsEmpty())
            continue;
        const int blank = item.Find(' ');
        if (blank < 0) {
            map.SetAt(item, "TEXT");
        } else {
            CString type = item.Mid(blank + 1);
            type.Trim();
            // A name that comes twice keeps the later type.
            map.SetAt(item.Left(blank), type);
        }
    }
    return true;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

bool CQDB::AddField(const CString &table, const CString &column)
try {
    const OperationScope scope(Member("CQDB::AddField"));
    if (column.IsEmpty() || !IsExistTable(table))
        return false;
    // The record set is gone at the end of this condition, so its read of the table is over before
    // ALTER TABLE runs.
    if (ExecQuery(AllColumnsQuery(table)).GetFieldIndex(column) >= 0)
        return false;
    CString sql;
    // column goes in unquoted so that it can carry a type: "note TEXT" gives ADD COLUMN note TEXT.
    // If the engine rejects the definition with SQLITE_ERROR, ExecCommand raises instead of giving
    // false.
    sql.Format(" ALTER TABLE '%s' ADD COLUMN %s; ", table.GetString(), column.GetString());
    // Any code but 0 (a busy or read-only database) means the column was not added.
    return ExecCommand(sql) == 0;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

bool CQDB::DropField(const CString &, const CString &) { return false; }

// A result of 0 means an empty table or none at all; IsExistTable tells the two apart.
__int64 CQDB::GetRecordCount(const CString &table)
try {
    const OperationScope scope(Member("CQDB::GetRecordCount"));
    if (!IsExistTable(table))
        return 0;
    CString sql;
    sql.Format(" SELECT COUNT(rowid) FROM '%s'; ", table.GetString());
    return ExecScalar(sql);
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

bool CQDB::GetFieldInfo(const CString &table, CArray<QDBFIELDINFO, const QDBFIELDINFO &> &fields)
try {
    const OperationScope scope(Member("CQDB::GetFieldInfo"));
    if (!m_bOpen || table.IsEmpty())
        return false;
    // The name is bound, converted to the engine's UTF-8 as every bound text
    // is; the names and texts read back are converted to the ANSI code page.
    CQDBStatement statement = CompilePreparedQuery(" SELECT * FROM pragma_table_xinfo(?, 'main'); ");
    statement.Bind(1, table);
    // Collected apart from fields, so that a false answer or a raised error leaves the caller's
    // array unchanged.
    CArray<QDBFIELDINFO, const QDBFIELDINFO &> found;
    CQDBRecordSet rs = statement.ExecQuery();
    // The columns of table_xinfo: cid, name, type, notnull, dflt_value, pk, hidden.
    while (rs.Fetch()) {
        QDBFIELDINFO field;
        field.strName = rs.GetValueText(1);
        field.strType = rs.GetValueText(2);
        field.bNotNull = rs.GetValueInt(3) != 0;
        field.strDefault = rs.GetValueText(4);
        // The column's place in the primary key, counted from 1, or 0 outside it: for PRIMARY KEY
        // (a, b), a has 1 and b has 2.
        field.nPrimaryKey = rs.GetValueInt(5);
        field.nHidden = rs.GetValueInt(6);
        found.Add(field);
    }
    if (found.IsEmpty())
        return false;
    fields.Copy(found);
    return true;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}
