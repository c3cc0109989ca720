// CQDBTable as a whole: construction, naming and opening the file, the query
// text, creating the table from the items, and the forwarded file operations.
#include <new>

#include "failure.h"
#include "item_walk.h"
#include "savepoint.h"
#include "embedded/cached_row_lookup.h"
#include "embedded/raise.h"
#include "host/open_files.h"
#include "qdb/binding/table.h"

using qdb_binding::ForEachItem;
using qdb_binding::Member;
using qdb_binding::Refused;
using qdb_diagnostics::OperationScope;

namespace {

// The column type that CreateTable declares for an item type; nullptr for none.
const char *ColumnType(QDBITEM_TYPE type)
{
    // An item type without a case here answers nullptr, and CreateTable then declares no column
    // for that item.
    switch (type) {
    case QDBITEM_BOOL:
    case QDBITEM_CHAR:
    case QDBITEM_SHORT:
    case QDBITEM_INT:
    case QDBITEM_LONG:
    case QDBITEM_INT64: return "INTEGER";
    case QDBITEM_FLOAT:
    case QDBITEM_DOUBLE: return "REAL";
    case QDBITEM_STRING: return "TEXT";
    case QDBITEM_OBJECT:
    case QDBITEM_BLOB: return "BLOB";
    default: return nullptr;
    }
}

} // namespace

// LoadDB runs the same Initialize, so a new object and one about to open another file start from
// the same state.
CQDBTable::CQDBTable() { Initialize(); }

// A record still being added or edited is not written here; only Update does that.
CQDBTable::~CQDBTable() = default;

// An empty name is ignored and the earlier name stays in force.
void CQDBTable::RegisterTable(const CString &strName)
try {
    if (!strName.IsEmpty())
        m_strTableName = strName;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

// Closes the connection and forgets what belonged to the open file: the row-id snapshot, cursor,
// edit state, filter, sort and aliases. The table name and the registered items are kept, so they
// may be set before LoadDB.
void CQDBTable::Initialize()
{
    m_db.CloseDB();
    m_nEditMode = 0;
    // Makes the next Query match the items with the stored columns again through CheckAllFields.
    m_bFieldsVerified = false;
    m_arrRowID.RemoveAll();
    // Without records the cursor counts as at the end, so MoveNext answers false until a Move has
    // loaded a record.
    m_bEOF = true;
    m_strFilter.Empty();
    m_strSort.Empty();
    m_mapAlias.RemoveAll();
    m_nQueryRecordCount = 0;
    m_nEditRowID = 0;
    m_nFieldCount = 0;
    m_nCurRecordPos = 0;
}

bool CQDBTable::LoadDB(const CString &strPath, bool bCreate, bool bNoTable)
{
    const OperationScope scope(Member("CQDBTable::LoadDB"));
    // Tested before Initialize, so a call with an empty path leaves the open file and its state
    // untouched.
    if (strPath.IsEmpty())
        return Refused("CQDBTable::LoadDB", "the path is empty");
    // A filter, sort or alias set before this call is lost here and must be set again after it.
    Initialize();
    if (!bCreate)
        return m_db.OpenDB(strPath, false);
    if (!m_db.CreateDB(strPath))
        return false;
    // Takes effect only on a file that holds no table yet, so the result is of no interest.
    m_db.ExecCommand(" PRAGMA auto_vacuum=1; ");
    if (!m_db.OpenDB(strPath, false))
        return false;
    // This overload drops a stored table of the same name first, so the table starts empty. A
    // failed statement is raised as an exception and does not become a false result.
    if (!bNoTable)
        CreateTable(GetTableName());
    return true;
}

// Hands back the previous filter so that a caller can restore it. The snapshot keeps the records
// of the last Query until Query runs again, but DeleteAll without a condition uses the new filter
// at once.
CString CQDBTable::SetFilterQuery(CString strWhere)
try {
    CString previous = m_strFilter;
    m_strFilter = strWhere;
    return previous;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

// strOrderBy is the text after ORDER BY, such as NAME DESC. The records keep their present order
// until the next Query reads the row ids again.
CString CQDBTable::SetSortQuery(CString strOrderBy)
try {
    CString previous = m_strSort;
    m_strSort = strOrderBy;
    return previous;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

// Builds the SELECT from the table name and the parts asked for, or answers empty text when no
// file is open. With table PEOPLE, filter AGE > 30 and sort NAME, all three flags give SELECT
// ROWID AS ROWID FROM [PEOPLE] WHERE AGE > 30 ORDER BY NAME. No semicolon ends the text, because
// LoadRowById appends its own WHERE to it.
CString CQDBTable::GetQuery(bool bRowIDOnly, bool bWhere, bool bOrder)
try {
    CString sql;
    if (!IsDBLoaded())
        return sql;
    sql.Format(bRowIDOnly ? " SELECT ROWID AS ROWID FROM [%s] " : " SELECT * FROM [%s] ",
               static_cast<const char *>(m_strTableName));
    if (bWhere && !m_strFilter.IsEmpty())
        sql += " WHERE " + m_strFilter;
    if (bOrder && !m_strSort.IsEmpty())
        sql += " ORDER BY " + m_strSort;
    return sql;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

// Only composes text and runs nothing. The columns carry no types, unlike those CreateTable
// declares: items ID and NAME of table T give CREATE TABLE [T] (ID,NAME). Without a table name or
// items the text is empty.
CString CQDBTable::GetDDL()
try {
    CString ddl;
    if (m_strTableName.IsEmpty() || m_mapItem.IsEmpty())
        return ddl;
    CString columns;
    ForEachItem(m_mapItem, [&columns](const QDBITEM &item) {
        if (!columns.IsEmpty())
            columns += ",";
        columns += item.strName;
    });
    ddl.Format(" CREATE TABLE [%s] (%s); ", static_cast<const char *>(m_strTableName),
               static_cast<const char *>(columns));
    return ddl;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

// Raises an error when there is no table name or no item, before the overload below can drop the
// stored table.
void CQDBTable::CreateTable()
try {
    if (m_strTableName.IsEmpty() || m_mapItem.IsEmpty())
        qdb_binding::RaiseOwn("CQDBTable::CreateTable", "DB Schema Error! (TableName or Data Item is Empty)");
    CreateTable(m_strTableName);
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

// Replaces the table: a stored one of this name is dropped with its records, then created anew
// from the items. Both statements are composed before the connection is touched.
void CQDBTable::CreateTable(const CString &strName)
try {
    const OperationScope scope(Member("CQDBTable::CreateTable"));
    CheckDataItems();
    CString create;
    create.Format(" CREATE TABLE [%s] (", static_cast<const char *>(strName));
    bool first = true;
    ForEachItem(m_mapItem, [&](const QDBITEM &item) {
        // The separator depends on first, not on the item's position, so a skipped item leaves no
        // stray comma, even when it comes first in the walk.
        if (const char *type = ColumnType(item.eType)) {
            create.AppendFormat("%c %s %s", first ? ' ' : ',', static_cast<const char *>(item.strName), type);
            first = false;
        }
    });
    create += ");";

    CString drop;
    drop.Format(" DROP TABLE IF EXISTS [%s]; ", static_cast<const char *>(strName));
    // The drop is undone when the create fails, so a bad item name or a busy
    // file never costs the stored table.
    qdb_embedded::CachedRowLookup::Drop(m_db);
    // When a check below raises, the destructor rolls back to this point, which also works inside
    // a transaction the caller has open.
    qdb_binding::Savepoint savepoint(m_db, "QDB_CREATE_TABLE");
    qdb_embedded::CheckCommand(m_db, m_db.ExecCommand(drop));
    qdb_embedded::CheckCommand(m_db, m_db.ExecCommand(create));
    // Without this call the destructor would undo the drop and the create even though both
    // succeeded.
    savepoint.Release();
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

bool CQDBTable::CompactDB()
{
    const OperationScope scope(Member("CQDBTable::CompactDB"));
    if (!IsDBLoaded())
        return Refused("CQDBTable::CompactDB", "no database is loaded");
    // Both edit fields must be 0, the same condition that IsEditPending tests before the cursor
    // may move.
    if (m_nEditRowID != 0 || m_nEditMode != 0)
        return Refused("CQDBTable::CompactDB", "a record is being added or edited");
    return m_db.CompactDB();
}

bool CQDBTable::ImportDB(CString strPath)
{
    const OperationScope scope(Member("CQDBTable::ImportDB"));
    if (!IsDBLoaded())
        return Refused("CQDBTable::ImportDB", "no database is loaded");
    if (strPath.IsEmpty())
        return Refused("CQDBTable::ImportDB", "the path is empty");
    return m_db.ImportDB(strPath);
}

// Answers true without writing anything when the destination is the open file itself.
bool CQDBTable::ExportDB(CString strPath)
try {
    const OperationScope scope(Member("CQDBTable::ExportDB"));
    if (!IsDBLoaded())
        return Refused("CQDBTable::ExportDB", "no database is loaded");
    if (strPath.IsEmpty())
        return Refused("CQDBTable::ExportDB", "the path is empty");
    // Exporting onto the open file would delete it; the same file is known by
    // its identity, since on Linux one file has many paths and letter case counts.
    if (qdb_host::SameFile(strPath, m_db.GetPath()))
        return true;
    return m_db.ExportDB(strPath);
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

// Returning the name by value copies a CString, which can run out of memory, so even a plain
// getter turns std::bad_alloc into the error that RaiseNoMemory raises.
CString CQDBTable::GetTableName()
try {
    return m_strTableName;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

bool CQDBTable::IsDBLoaded() { return m_db.IsOpen(); }

// The pointer is to a member: it is valid as long as this table object and must not be deleted.
// Records written through it do not enter the row-id snapshot until the next Query.
CQDB *CQDBTable::GetQDB() { return &m_db; }

CString CQDBTable::GetDBPath()
try {
    return m_db.GetPath();
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

CString CQDBTable::GetFilterQuery()
try {
    return m_strFilter;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

CString CQDBTable::GetSortQuery()
try {
    return m_strSort;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}
