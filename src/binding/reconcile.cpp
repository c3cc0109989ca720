// Reconciling the stored table with the registered items: every item gets the
// index of its column, and a table that lacks a column for some item is rebuilt
// in one transaction to hold exactly the items.
#include <cstdarg>
#include <new>

#include "columns.h"
#include "failure.h"
#include "item_walk.h"
#include "savepoint.h"
#include "names.h"
#include "embedded/cached_row_lookup.h"
#include "embedded/raise.h"
#include "qdb/binding/table.h"
#include "sqltext/names.h"

using qdb_binding::ColumnMap;
using qdb_binding::ForEachItem;

namespace {

// Upper-cased name to index for every named column of the stored table; also
// gives the names joined by "," in column order, each written so that a name
// from the file that is no plain identifier stays one column of the rebuild.
void ReadStoredColumns(CQDB &db, const CString &table, int nFieldCount, ColumnMap &columns, CString *list)
{
    for (int i = 0; i < nFieldCount; ++i) {
        const CString name = qdb_binding::UpperCased(db.GetFieldName(table, i));
        if (name.IsEmpty())
            continue;
        columns.SetAt(name, i);
        if (list != nullptr) {
            if (i > 0 && !list->IsEmpty())
                *list += ",";
            *list += qdb_sqltext::PlacedName(name);
        }
    }
}

int CountColumns(CQDB &db, const CString &query)
{
    CQDBRecordSet rs = db.ExecQuery(query);
    const int count = rs.GetFieldCount();
    rs.Finalize();
    return count;
}

// A name for the temporary table's row-id column that no stored column has.
CString RowIdColumn(const ColumnMap &stored)
{
    CString name = "__QDB_ROWID__";
    int index;
    while (stored.Lookup(name, index))
        name += "_";
    return name;
}

// Runs one statement of the rebuild; a result other than 0 is raised with its code.
void Exec(CQDB &db, const char *format, ...) __attribute__((format(printf, 2, 3)));
void Exec(CQDB &db, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    CString sql;
    sql.FormatV(format, args);
    va_end(args);
    qdb_embedded::CheckCommand(db, db.ExecCommand(sql));
}

} // namespace

bool CQDBTable::CheckAllFields()
try {
    const qdb_diagnostics::OperationScope scope(qdb_binding::Member("CQDBTable::CheckAllFields"));
    if (!IsDBLoaded())
        return false;
    const CString query = GetQuery(false, true, true);
    CheckDataItems();
    if (!m_db.IsExistTable(m_strTableName))
        CreateTable(m_strTableName);
    m_nFieldCount = CountColumns(m_db, query);

    ColumnMap stored;
    CString storedList;
    ReadStoredColumns(m_db, m_strTableName, m_nFieldCount, stored, &storedList);

    CString newList;
    CString commonList;
    bool allFound = true;
    CString key;
    QDBITEM item;
    for (POSITION pos = m_mapItem.GetStartPosition(); pos != nullptr;) {
        m_mapItem.GetNextAssoc(pos, key, item);
        const CString name = qdb_binding::UpperCased(item.strName);
        int index = -1;
        if (stored.Lookup(name, index)) {
            if (!commonList.IsEmpty())
                commonList += ",";
            commonList += name;
        } else {
            allFound = false;
        }
        if (!newList.IsEmpty())
            newList += ",";
        newList += name;
        m_mapItem[key].nFieldIndex = index;
    }
    if (allFound) {
        m_bFieldsVerified = true;
        return true;
    }
    return RebuildTable(storedList, newList, commonList, RowIdColumn(stored));
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

bool CQDBTable::RebuildTable(const CString &storedList, const CString &newList, const CString &commonList,
                             const CString &rowIdColumn)
{
    const CString &table = m_strTableName;
    const CString temp = "__TEMPTABLE__" + table;
    bool began = false;
    // The connection's compiled look-up names the old table; it is made again on the next move.
    qdb_embedded::CachedRowLookup::Drop(m_db);
    const bool rebuilt = qdb_binding::SilencingFailures([&] {
        qdb_embedded::CheckCommand(m_db, m_db.ExecCommand(" BEGIN TRANSACTION; "));
        began = true;
        const char *t = table;
        const char *tmp = temp;
        const char *rowid = rowIdColumn;
        Exec(m_db, " DROP TABLE IF EXISTS [%s]; ", tmp);
        // Each row keeps its row id, so row ids that the application holds
        // (often stored in other tables) still name the same records.
        Exec(m_db, " CREATE TEMP TABLE [%s](%s,%s); ", tmp, rowid, static_cast<const char *>(storedList));
        Exec(m_db, " INSERT INTO [%s] SELECT ROWID,%s FROM [%s]; ", tmp, static_cast<const char *>(storedList), t);
        Exec(m_db, " DROP TABLE [%s]; ", t);
        Exec(m_db, " CREATE TABLE [%s](%s); ", t, static_cast<const char *>(newList));
        // Not valid SQL when no item has a stored column: such a table is never rebuilt.
        Exec(m_db, " INSERT INTO [%s](ROWID,%s) SELECT %s,%s FROM [%s]; ", t, static_cast<const char *>(commonList),
             rowid, static_cast<const char *>(commonList), tmp);
        Exec(m_db, " DROP TABLE [%s]; ", tmp);
        // A refused commit (a busy database) would leave the transaction open and
        // every later write of the connection pending; it is rolled back instead.
        qdb_embedded::CheckCommand(m_db, m_db.ExecCommand(" COMMIT TRANSACTION; "));
        began = false;

        CString firstRow;
        firstRow.Format(" SELECT * FROM [%s] LIMIT 1; ", static_cast<const char *>(table));
        m_nFieldCount = CountColumns(m_db, firstRow);
        ColumnMap columns;
        ReadStoredColumns(m_db, table, m_nFieldCount, columns, nullptr);
        qdb_binding::MapItemsToColumns(m_mapItem, columns);
    });
    // Only a transaction this run began is rolled back: when BEGIN itself failed
    // (the caller's own transaction is open), the caller's work stays untouched.
    if (!rebuilt && began)
        qdb_binding::ExecQuietly(m_db, " ROLLBACK TRANSACTION; ");
    return rebuilt;
}
