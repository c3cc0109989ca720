// Field aliases and the temporary views of a bound table.
#include <algorithm>
#include <new>
#include <vector>

#include "embedded/raise.h"
#include "item_walk.h"
#include "host/compare.h"
#include "qdb/binding/table.h"
#include "sqltext/literal.h"

using qdb_binding::ForEachItem;

namespace {

// Whether an alias gives the field a heading that a view can show.
bool IsUsableAlias(const CString &alias) { return !alias.IsEmpty() && alias.CompareNoCase("ROWID") != 0; }

} // namespace

// Stores the alias under the upper-cased field name. A field that is not registered, or an alias
// equal to the field's own name, changes nothing, so an earlier alias then stays.
void CQDBTable::SetFieldAlias(CString strField, QDBALIAS_ITEM alias)
try {
    strField.MakeUpper();
    alias.strAlias.MakeUpper();
    QDBITEM item;
    if (strField.IsEmpty() || !m_mapItem.Lookup(strField, item) || qdb_host::EqualNoCase(alias.strAlias, item.strName))
        return;
    m_mapAlias.SetAt(strField, alias);
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

// The name is looked up as given, so it must be in upper case, as SetFieldAlias stores it.
void CQDBTable::RemoveFieldAlias(const CString &strField)
try {
    if (!strField.IsEmpty())
        m_mapAlias.RemoveKey(strField);
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

// Makes a temporary view of the items in registration order, with aliases as headings, and records
// for each heading the index of its stored column. The table's own filter and sort play no part;
// only strWhere and strOrderBy do.
bool CQDBTable::CreateView(const CString &strViewName, const CString &strWhere, const CString &strOrderBy,
                           bool bDropFirst)
try {
    if (strViewName.IsEmpty() || m_mapItem.IsEmpty())
        return false;
    // DropView also empties m_mapViewField. Without bDropFirst the headings recorded for earlier
    // views stay beside the new ones.
    if (bDropFirst && !DropView(strViewName))
        return false;

    // Registration order: by ordinal, smallest first. A name registered again
    // carries a later ordinal, so ordinals may repeat or leave gaps; sorting
    // (stably, in walk order for equal ordinals) keeps every item exactly once.
    std::vector<QDBITEM> items;
    items.reserve(static_cast<size_t>(m_mapItem.GetCount()));
    ForEachItem(m_mapItem, [&items](const QDBITEM &item) { items.push_back(item); });
    std::stable_sort(items.begin(), items.end(),
                     [](const QDBITEM &a, const QDBITEM &b) { return a.nItemIndex < b.nItemIndex; });

    CString columns;
    for (const QDBITEM &item : items) {
        const int source = GetFieldIndex(item.strName);
        QDBALIAS_ITEM alias;
        CString heading = item.strName;
        // A field without an alias appears under its own name, otherwise under the alias. When
        // bAliasOnly is set and the alias is empty or ROWID, the field is left out of the view.
        if (m_mapAlias.Lookup(item.strName, alias)) {
            if (!alias.bAliasOnly || IsUsableAlias(alias.strAlias)) {
                heading = alias.strAlias;
                columns +=
                    (columns.IsEmpty() ? "" : ",") + item.strName + " AS " + qdb_sqltext::SqlLiteral(alias.strAlias);
            }
        } else {
            columns += (columns.IsEmpty() ? "" : ",") + item.strName;
        }
        // A field left out of the view is recorded too, under its own name.
        m_mapViewField.SetAt(heading, source);
    }
    // The row id comes last, so items ID and NAME give ID,NAME,ROWID and a row of the view can be
    // traced to its record. If all fields were left out, the list stays empty and the SELECT is
    // not valid SQL.
    if (!columns.IsEmpty())
        columns += ",ROWID";

    CString sql;
    // A temporary view is seen by this connection alone and goes when it closes. If a view of this
    // name already exists, IF NOT EXISTS keeps its old definition and the statement still
    // succeeds.
    sql.Format(" CREATE TEMP VIEW IF NOT EXISTS [%s] AS SELECT %s FROM [%s] ", static_cast<const char *>(strViewName),
               static_cast<const char *>(columns), static_cast<const char *>(m_strTableName));
    if (!strWhere.IsEmpty())
        sql.AppendFormat(" WHERE %s ", static_cast<const char *>(strWhere));
    if (!strOrderBy.IsEmpty())
        sql.AppendFormat(" ORDER BY %s ", static_cast<const char *>(strOrderBy));
    return m_db.ExecCommand(sql) == 0;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

// The heading map is shared by all views of this table, so dropping one view forgets the headings
// of the others too. A view that does not exist is no error.
bool CQDBTable::DropView(const CString &strViewName)
try {
    m_mapViewField.RemoveAll();
    CString sql;
    sql.Format(" DROP VIEW IF EXISTS [%s]; ", static_cast<const char *>(strViewName));
    return m_db.ExecCommand(sql) == 0;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

// strField is a heading as CreateView recorded it, the alias where one was used. An unknown
// heading gives -1.
int CQDBTable::GetViewFieldOrignalIndex(const CString &strField)
try {
    int index = -1;
    return m_mapViewField.Lookup(strField, index) ? index : -1;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

// Reads the view through a cursor of its own: the bound variables and the table's position do not
// change. ROWID is the last column.
CQDBRecordSet CQDBTable::GetRecordSetFromView(const CString &strViewName)
try {
    CString sql;
    sql.Format(" SELECT * FROM [%s]; ", static_cast<const char *>(strViewName));
    return m_db.ExecQuery(sql);
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

// Counts the rows the view yields now, under its own condition, whatever the last Query found.
__int64 CQDBTable::GetRecordCountFromView(const CString &strViewName)
try {
    CString sql;
    sql.Format(" SELECT COUNT(*) FROM [%s]; ", static_cast<const char *>(strViewName));
    return m_db.ExecScalar(sql);
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}
