// Writing the bound variables back: adding and editing records through
// prepared statements, setting one column, deleting and finding records.
#include <new>

#include "failure.h"
#include "item_walk.h"
#include "object_payload.h"
#include "savepoint.h"
#include "embedded/cached_row_lookup.h"
#include "embedded/raise.h"
#include "qdb/binding/table.h"
#include "sqltext/literal.h"

using qdb_binding::ForEachItem;
using qdb_binding::Member;
using qdb_binding::Refused;
using qdb_diagnostics::OperationScope;

namespace {

// The value of an integer item, extended to 64 bits (a bool's byte without sign).
__int64 IntegerValue(const QDBITEM &item)
{
    switch (item.eType) {
    case QDBITEM_BOOL: return *static_cast<const unsigned char *>(item.pData);
    case QDBITEM_CHAR: return *static_cast<const signed char *>(item.pData);
    case QDBITEM_SHORT: return *static_cast<const short *>(item.pData);
    case QDBITEM_INT:
    case QDBITEM_LONG: return *static_cast<const int *>(item.pData);
    default: return *static_cast<const __int64 *>(item.pData);
    }
}

bool IsIntegerItem(QDBITEM_TYPE type) { return type >= QDBITEM_BOOL && type <= QDBITEM_INT64; }

double RealValue(const QDBITEM &item)
{
    if (item.eType == QDBITEM_FLOAT)
        return *static_cast<const float *>(item.pData);
    return *static_cast<const double *>(item.pData);
}

// Binds the bytes of an object's Serialize; nothing (the parameter stays
// NULL) when it writes none. Answers whether it bound. Statement is a
// CQDBStatement or the connection's cached insert, which bind alike.
template <class Statement> bool BindObject(Statement &statement, int index, const QDBITEM &item)
{
    CMemFile payload;
    qdb_binding::StoreObject(*static_cast<CObject *>(item.pData), payload);
    if (payload.GetLength() == 0)
        return false;
    statement.Bind(index, payload.GetData(), static_cast<int>(payload.GetLength()));
    return true;
}

// Binds a blob item; an empty buffer binds a null pointer, which is SQL NULL.
template <class Statement> void BindBlob(Statement &statement, int index, const QDBITEM &item)
{
    const auto *blob = static_cast<const CQDBBlob *>(item.pData);
    statement.Bind(index, blob->GetData(), static_cast<int>(blob->GetSize()));
}

// Binds every item, in the walk's order, to the placeholders from 1 on, as
// Update writes them; items of unknown type stay NULL.
template <class Statement> void BindItems(Statement &statement, const QDBITEM_MAP &items)
{
    int index = 1;
    ForEachItem(items, [&](const QDBITEM &item) {
        switch (item.eType) {
        case QDBITEM_BOOL:
        case QDBITEM_CHAR:
        case QDBITEM_SHORT:
        case QDBITEM_INT:
        case QDBITEM_LONG:
        case QDBITEM_INT64: statement.Bind(index, IntegerValue(item)); break;
        case QDBITEM_FLOAT:
        case QDBITEM_DOUBLE: statement.Bind(index, RealValue(item)); break;
        case QDBITEM_STRING: statement.Bind(index, *static_cast<const CString *>(item.pData)); break;
        case QDBITEM_OBJECT: BindObject(statement, index, item); break;
        case QDBITEM_BLOB: BindBlob(statement, index, item); break;
        default: break;
        }
        ++index;
    });
}

// The INSERT of an add: the columns are named, so a stored table holding
// them in another order still receives every value in its own column.
CString InsertSql(const CString &table, const QDBITEM_MAP &items)
{
    CString columns;
    CString placeholders;
    ForEachItem(items, [&](const QDBITEM &item) {
        if (!columns.IsEmpty()) {
            columns += ',';
            placeholders += ',';
        }
        columns += item.strName;
        placeholders += '?';
    });
    CString sql;
    sql.Format(" INSERT INTO [%s](%s) VALUES(%s) ", static_cast<const char *>(table),
               static_cast<const char *>(columns), static_cast<const char *>(placeholders));
    return sql;
}

// The UPDATE of an edit: one placeholder per item, for the row with this row id.
CString UpdateSql(const CString &table, const QDBITEM_MAP &items, __int64 rowid)
{
    CString sql;
    sql.Format(" UPDATE [%s] SET ", static_cast<const char *>(table));
    bool first = true;
    ForEachItem(items, [&](const QDBITEM &item) {
        sql.AppendFormat("%c%s=?", first ? ' ' : ',', static_cast<const char *>(item.strName));
        first = false;
    });
    sql.AppendFormat(" WHERE ROWID = %lld; ", rowid);
    return sql;
}

// The UPDATE that FullAdd runs for one REAL, object or blob column of a new record.
CString SetColumnSql(const CString &table, const CString &column, __int64 rowid)
{
    CString sql;
    sql.Format(" UPDATE [%s] SET [%s]=? WHERE ROWID=%lld; ", static_cast<const char *>(table),
               static_cast<const char *>(column), rowid);
    return sql;
}

} // namespace

bool CQDBTable::SetAdd(bool bClear)
{
    if (!IsDBLoaded())
        return Refused("CQDBTable::SetAdd", "no database is loaded");
    if (m_nEditRowID != 0 || m_nEditMode != 0)
        return Refused("CQDBTable::SetAdd", "a record is already being added or edited");
    if (bClear)
        ClearAllDataItems();
    m_nEditMode = 1;
    return true;
}

bool CQDBTable::SetEdit()
{
    if (!IsDBLoaded())
        return Refused("CQDBTable::SetEdit", "no database is loaded");
    if (m_nEditRowID != 0 || m_nEditMode != 0)
        return Refused("CQDBTable::SetEdit", "a record is already being added or edited");
    if (m_arrRowID.IsEmpty() || m_nQueryRecordCount <= 0)
        return Refused("CQDBTable::SetEdit", "no query has found a record to edit");
    m_nEditMode = 2;
    m_nEditRowID = GetCurRecordRowID();
    return true;
}

bool CQDBTable::Update(__int64 nRowID)
{
    const OperationScope scope(Member("CQDBTable::Update"));
    CheckDataItems();
    const int itemCount = m_mapItem.GetCount();
    const __int64 rowid = nRowID == -1 ? m_nEditRowID : nRowID;
    if (!IsDBLoaded())
        return Refused("CQDBTable::Update", "no database is loaded");
    if (m_nEditMode == 0)
        return Refused("CQDBTable::Update", "neither SetAdd nor SetEdit was called");
    if (!(rowid > 0 || m_nEditMode == 1))
        return Refused("CQDBTable::Update", "the record to edit has no row id");
    if (m_nEditMode == 1 && itemCount < m_nFieldCount)
        return FullAdd();

    return qdb_binding::ReportingFailures([&] {
        if (m_nEditMode == 1) {
            // The connection keeps the insert compiled from one add to the next
            // while the table and the items stay the same.
            qdb_embedded::CachedInsert insert(m_db, InsertSql(m_strTableName, m_mapItem));
            BindItems(insert, m_mapItem);
            insert.Execute();
        } else if (m_nEditMode == 2) {
            CQDBStatement statement = m_db.CompilePreparedQuery(UpdateSql(m_strTableName, m_mapItem, rowid));
            BindItems(statement, m_mapItem);
            statement.ExecCommand();
        } else {
            qdb_binding::RaiseOwn("CQDBTable::Update", "Internal error.");
        }
        if (m_pfnNotify)
            m_pfnNotify(0);
        if (m_nEditMode == 1) {
            m_nEditRowID = m_db.GetLastInsertedRecordIndex();
            AddRowIDCache(m_nEditRowID);
            m_nCurRecordPos = static_cast<unsigned int>(m_nQueryRecordCount);
        }
        m_nEditRowID = 0;
        m_nEditMode = 0;
    });
}

bool CQDBTable::FullAdd()
{
    const OperationScope scope(Member("CQDBTable::FullAdd"));
    CheckDataItems();
    if (!IsDBLoaded())
        return Refused("CQDBTable::FullAdd", "no database is loaded");
    if (m_nEditMode != 1)
        return Refused("CQDBTable::FullAdd", "SetAdd was not called");
    if (m_mapItem.GetCount() > m_nFieldCount)
        return Refused("CQDBTable::FullAdd", "more items are registered than the table has columns");

    __int64 rowid = 0;
    bool added = false;
    qdb_binding::ReportingFailures([&] {
        CString columns;
        CString values;
        ForEachItem(m_mapItem, [&](const QDBITEM &item) {
            if (!IsIntegerItem(item.eType) && item.eType != QDBITEM_STRING)
                return;
            const char separator = columns.IsEmpty() ? ' ' : ',';
            columns.AppendFormat("%c%s", separator, static_cast<const char *>(item.strName));
            if (item.eType != QDBITEM_STRING) {
                values.AppendFormat("%c%lld", separator, IntegerValue(item));
                return;
            }
            CString utf8;
            const auto &text = *static_cast<const CString *>(item.pData);
            if (!text.IsEmpty() && !CQDBUnicode::MBCSToUTF8(text, utf8))
                qdb_binding::RaiseOwn("CQDBTable::FullAdd", "Data item (Text) conversion error! (ANSI to UTF8)");
            values += separator + qdb_sqltext::SqlLiteral(utf8);
        });
        CString insert;
        if (!columns.IsEmpty())
            insert.Format(" INSERT INTO [%s] (%s) VALUES (%s)", static_cast<const char *>(m_strTableName),
                          static_cast<const char *>(columns), static_cast<const char *>(values));
        else // only REAL, object and blob items: the record starts empty and the updates below fill it
            insert.Format(" INSERT INTO [%s] DEFAULT VALUES", static_cast<const char *>(m_strTableName));

        // The insert and the column updates make one record or none, so a
        // failure part-way leaves nothing behind and a retry adds it once.
        qdb_binding::Savepoint savepoint(m_db, "QDB_FULL_ADD");
        if (m_db.ExecCommand(insert) != 0)
            return;
        rowid = m_db.GetLastInsertedRecordIndex();
        m_nEditRowID = rowid;
        if (rowid == 0)
            return;
        ForEachItem(m_mapItem, [&](const QDBITEM &item) {
            const bool real = item.eType == QDBITEM_FLOAT || item.eType == QDBITEM_DOUBLE;
            const bool blob = item.eType == QDBITEM_BLOB && static_cast<const CQDBBlob *>(item.pData)->GetSize() != 0;
            if (!real && !blob && item.eType != QDBITEM_OBJECT)
                return;
            CQDBStatement statement = m_db.CompilePreparedQuery(SetColumnSql(m_strTableName, item.strName, rowid));
            if (real)
                statement.Bind(1, RealValue(item));
            else if (blob)
                BindBlob(statement, 1, item);
            else if (!BindObject(statement, 1, item))
                return;
            statement.ExecCommand();
        });
        savepoint.Release();
        added = true;
    });
    if (!added) {
        m_nEditRowID = 0;
        return false;
    }
    AddRowIDCache(rowid);
    m_nEditRowID = 0;
    m_nCurRecordPos = static_cast<unsigned int>(m_nQueryRecordCount);
    m_nEditMode = 0;
    return true;
}

bool CQDBTable::UpdateFieldDirect(__int64 nRowID, const CString &strField, const CString &strValue)
try {
    const OperationScope scope(Member("CQDBTable::UpdateFieldDirect"));
    CString utf8;
    if (!CQDBUnicode::MBCSToUTF8(strValue, utf8))
        utf8.Empty();
    CString sql;
    sql.Format(" UPDATE [%s] SET %s=%s WHERE ROWID=%lld; ", static_cast<const char *>(m_strTableName),
               static_cast<const char *>(strField), static_cast<const char *>(qdb_sqltext::SqlLiteral(utf8)), nRowID);
    return m_db.ExecCommand(sql) == 0;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

bool CQDBTable::Delete()
{
    const OperationScope scope(Member("CQDBTable::Delete"));
    // Deleting is part of editing: it takes the record at the cursor, entered with SetEdit.
    if (!IsDBLoaded())
        return Refused("CQDBTable::Delete", "no database is loaded");
    if (m_nEditMode != 2)
        return Refused("CQDBTable::Delete", "SetEdit was not called");
    if (m_nCurRecordPos > m_nQueryRecordCount)
        return Refused("CQDBTable::Delete", "the cursor is past the last record");
    CString sql;
    sql.Format(" DELETE FROM [%s] WHERE ROWID=%lld; ", static_cast<const char *>(m_strTableName), GetCurRecordRowID());
    return m_db.ExecCommand(sql) == 0;
}

bool CQDBTable::DeleteAll(CString strWhere)
{
    const OperationScope scope(Member("CQDBTable::DeleteAll"));
    if (strWhere.IsEmpty())
        strWhere = m_strFilter;
    if (!IsDBLoaded())
        return Refused("CQDBTable::DeleteAll", "no database is loaded");
    if (m_nEditMode != 2)
        return Refused("CQDBTable::DeleteAll", "SetEdit was not called");
    CString sql;
    sql.Format(" DELETE FROM [%s] ", static_cast<const char *>(m_strTableName));
    if (!strWhere.IsEmpty())
        sql += " WHERE " + strWhere;
    return m_db.ExecCommand(sql) == 0;
}

bool CQDBTable::FindRecords(const CString &strWhere, CArray<__int64, __int64> &arrRowID)
try {
    const OperationScope scope(Member("CQDBTable::FindRecords"));
    if (strWhere.IsEmpty())
        return Refused("CQDBTable::FindRecords", "the condition is empty");
    arrRowID.RemoveAll();
    CString sql;
    sql.Format(" SELECT ROWID FROM [%s] WHERE %s; ", static_cast<const char *>(m_strTableName),
               static_cast<const char *>(strWhere));
    qdb_binding::SilencingFailures([&] {
        CQDBRecordSet rs = m_db.ExecQuery(sql);
        for (; !rs.IsEOF(); rs.MoveNext())
            arrRowID.Add(rs.GetValueInt64(0));
    });
    return arrRowID.GetSize() > 0;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

bool CQDBTable::IsExistRecord(const CString &strWhere)
{
    CArray<__int64, __int64> found;
    return FindRecords(strWhere, found);
}
