// Querying into the row-id snapshot and moving the cursor, which loads one
// record at a time into the bound variables.
#include <new>

#include "columns.h"
#include "names.h"
#include "record_loading.h"
#include "embedded/cached_row_lookup.h"
#include "embedded/raise.h"
#include "qdb/binding/table.h"

bool CQDBTable::Query()
try {
    const qdb_diagnostics::OperationScope scope(qdb_binding::Member("CQDBTable::Query"));
    if (!IsDBLoaded())
        return qdb_binding::Refused("CQDBTable::Query", "no database is loaded");
    if (m_nEditMode != 0)
        return qdb_binding::Refused("CQDBTable::Query", "a record is being added or edited");
    if (!m_bFieldsVerified && !CheckAllFields())
        return false;
    CString count;
    count.Format(" SELECT COUNT(rowid) FROM [%s] ", static_cast<const char *>(m_strTableName));
    if (!m_strFilter.IsEmpty())
        count += " WHERE " + m_strFilter;
    m_nQueryRecordCount = m_db.ExecScalar(count);
    if (m_nQueryRecordCount <= 0)
        return false;

    m_nCurRecordPos = 1;
    m_arrRowID.RemoveAll();
    CQDBRecordSet rs = m_db.ExecQuery(GetQuery(true, true, true));
    for (; !rs.IsEOF(); rs.MoveNext())
        m_arrRowID.Add(rs.GetValueInt64(0));
    rs.Finalize();

    MoveFirst();
    if (m_pfnNotify)
        m_pfnNotify(1);
    return true;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

bool CQDBTable::Move(__int64 nPos)
{
    if (!IsDBLoaded() || m_arrRowID.IsEmpty() || IsEditPending())
        return false;
    const unsigned int target = nPos > 0 ? static_cast<unsigned int>(nPos) : 1;
    if (m_nQueryRecordCount <= 0)
        return false;
    if (target > m_nQueryRecordCount) {
        m_bEOF = true;
        m_nCurRecordPos = static_cast<unsigned int>(m_nQueryRecordCount);
        return false;
    }
    m_nCurRecordPos = target;
    m_bEOF = false;
    LoadRowById(GetCurRecordRowID());
    // Move(0) loads the first record but leaves the cursor before it.
    m_nCurRecordPos = static_cast<unsigned int>(nPos);
    return true;
}

bool CQDBTable::MoveFirst() { return Move(1); }

bool CQDBTable::MoveLast() { return Move(m_nQueryRecordCount); }

// While a record is added or edited the cursor stays where it is: moving it
// without loading would leave the edited record elsewhere than the cursor,
// where Delete acts.
bool CQDBTable::IsEditPending() { return m_nEditMode != 0 || m_nEditRowID != 0; }

bool CQDBTable::MoveNext()
{
    if (m_bEOF || IsEditPending())
        return false;
    ++m_nCurRecordPos;
    Move(m_nCurRecordPos);
    return true;
}

bool CQDBTable::MovePrev()
{
    if (m_nCurRecordPos == 0 || IsEditPending())
        return false;
    --m_nCurRecordPos;
    Move(m_nCurRecordPos);
    return true;
}

void CQDBTable::AddRowIDCache(__int64 nRowID)
try {
    m_arrRowID.Add(nRowID);
    m_nQueryRecordCount = m_arrRowID.GetSize();
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

void CQDBTable::LoadRecord(CQDBRecordSet &rs)
{
    if (qdb_binding::LoadItems(*this, m_mapItem, rs)) {
        m_nEditRowID = 0;
        m_nEditMode = 0;
    }
}

void CQDBTable::LoadRowById(__int64 nRowID)
{
    // The connection keeps this look-up compiled; each move is still its own
    // short read, so no lock is held between moves.
    if (m_strRowLookupSql.IsEmpty() || m_strRowLookupTable != m_strTableName) {
        m_strRowLookupTable = m_strTableName;
        m_strRowLookupSql = GetQuery(false, false, false) + " WHERE ROWID = ? ";
    }
    qdb_embedded::CachedRowLookup row(m_db, m_strRowLookupSql, nRowID);
    // Another connection may have rebuilt the table since the items were
    // matched with its columns (the engine then compiled the look-up again):
    // the items are matched by name once more, from the look-up's own columns.
    // Never rebuilt here: a rebuild keeps exactly these items and would drop
    // the other binding's columns and their data.
    if (row.ColumnsStamp() != m_nRowLookupColumns) {
        qdb_binding::ColumnMap columns;
        m_nFieldCount = row.GetColumnCount();
        for (int i = 0; i < m_nFieldCount; ++i)
            columns.SetAt(qdb_binding::UpperCased(row.GetColumnName(i)), i);
        qdb_binding::MapItemsToColumns(m_mapItem, columns);
        m_nRowLookupColumns = row.ColumnsStamp();
    }
    // A record deleted since the query leaves the variables as they are.
    if (row.HasRow() && qdb_binding::LoadItems(*this, m_mapItem, row)) {
        m_nEditRowID = 0;
        m_nEditMode = 0;
    }
}

bool CQDBTable::IsEOF() { return m_bEOF; }

__int64 CQDBTable::GetCurRecordRowID()
{
    if (m_nCurRecordPos == 0 || m_nCurRecordPos > m_nQueryRecordCount ||
        m_nCurRecordPos > static_cast<unsigned int>(m_arrRowID.GetSize()))
        return -1;
    return m_arrRowID[static_cast<int>(m_nCurRecordPos) - 1];
}

unsigned int CQDBTable::GetCurRecordPos() { return m_nCurRecordPos; }

__int64 CQDBTable::GetQueryRecordCount() { return m_nQueryRecordCount; }

CString CQDBTable::GetFieldValueText(int nIndex)
try {
    if (!IsDBLoaded())
        return CString();
    CString sql;
    sql.Format(" SELECT * FROM [%s] WHERE ROWID=%lld; ", static_cast<const char *>(m_strTableName),
               GetCurRecordRowID());
    CQDBRecordSet rs = m_db.ExecQuery(sql);
    if (rs.IsEOF() || rs.GetFieldCount() < 1)
        return CString();
    return rs.GetValueText(nIndex);
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

CString CQDBTable::GetFieldValueText(CString strField)
try {
    if (!IsDBLoaded())
        return CString();
    return GetFieldValueText(m_db.GetFieldIndex(m_strTableName, strField));
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

CString CQDBTable::GetFieldName(int nIndex)
try {
    return m_db.GetFieldName(m_strTableName, nIndex);
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

int CQDBTable::GetFieldIndex(CString strField) { return m_db.GetFieldIndex(m_strTableName, strField); }

int CQDBTable::GetFieldCount() { return m_nFieldCount; }
