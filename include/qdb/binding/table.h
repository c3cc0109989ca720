#pragma once

#include "qdb/binding/item.h"
#include "qdb/embedded.h"
#include "qdb/export.h"
#include "qdb/host/collections.h"
#include "qdb/host/string.h"

/// @file
/// CQDBTable, a table of an embedded database file bound to the caller's variables.

/// The registry of data items: upper-cased name to item, walked in the
/// framework map's order (which decides the column order of created tables).
typedef CMap<CString, const char *, QDBITEM, QDBITEM> QDBITEM_MAP;

/// Binds one table of one database file to the caller's own variables (data items).
/// The table's columns come from the registered items, an older stored table is
/// reconciled with them, a query keeps a snapshot of row ids, and a cursor loads one
/// record at a time into the variables; records are added and edited from them.
///
/// Ownership: the object owns its connection (m_db) and every member; it only points
/// to the registered variables, which the caller keeps alive while they are registered.
/// Items and the table name survive closing and reopening the file. The object is used
/// by one thread at a time and is not copied. Failures of the commit and load operations
/// are shown to the user (ReportError, exclamation icon) and answered with false; the
/// schema operations raise CQDBException to the caller.
///
/// The states a member may need, as each member's "Needs" says:
/// - **open**: a file loaded with LoadDB (IsDBLoaded());
/// - **items**: at least one data item registered, else the member raises -1
///   "DATA ITEM is not registered. (0 items)";
/// - **a query**: a Query that found records, so that the snapshot holds row ids;
/// - **idle**, **adding**, **editing**: the edit state (m_nEditMode 0, 1, 2),
///   entered with SetAdd or SetEdit and left by a successful Update or FullAdd,
///   a complete load of a record, or Initialize / LoadDB. While adding or
///   editing, Query, Move and its kin, SetAdd, SetEdit and CompactDB refuse.
///
/// A refusal for a missing state is a plain false (or an empty answer), without a
/// message box. Where a member says it raises, the exception is a CQDBException *
/// that the caller releases with Delete().
///
/// @code
/// class Part : public CQDBTable {
/// public:
///     Part()
///     {
///         RegisterTable("PARTS");
///         RegisterDataItem("NAME", QDBITEM_STRING, &name);
///         RegisterDataItem("WEIGHT", QDBITEM_DOUBLE, &weight);
///     }
///     CString name;
///     double weight = 0;
/// };
///
/// Part part;
/// part.LoadDB("parts.qdb", true); // creates the file and the table PARTS(NAME TEXT, WEIGHT REAL)
/// part.SetAdd();
/// part.name = "bolt";
/// part.weight = 0.012;
/// part.Update();                  // adds the record
/// for (bool found = part.Query(); found && !part.IsEOF(); part.MoveNext())
///     printf("%s %g\n", part.name.GetString(), part.weight);
/// @endcode
class QDB_EXPORT CQDBTable {
public:
    /// Closed and idle, without items or table name.
    CQDBTable();
    /// Closes the connection (a refusal never leaves the destructor).
    virtual ~CQDBTable();
    /// @{
    /// Not copyable.
    CQDBTable(const CQDBTable &) = delete;
    CQDBTable &operator=(const CQDBTable &) = delete;
    /// @}

    // Naming and opening.

    /// Names the bound table; an empty name keeps the current one. Virtual, so
    /// that a derived class can name its own table. The name is pasted into
    /// the statements in square brackets.
    /// @needs nothing. A new name takes effect for the statements built from
    /// then on; the columns are matched again only by CheckAllFields (every
    /// LoadDB clears the match).
    virtual void RegisterTable(const CString &strName);
    /// Returns to the closed, idle state: closes the file, empties the row-id
    /// snapshot, the filter, the sort and the aliases, and sets every count and
    /// position to 0 (IsEOF true). The items and the table name stay.
    /// @raises the engine's code when the connection cannot close: 5 while a
    /// cursor or statement of the caller on GetQDB() lives.
    void Initialize();
    /// Opens the database file at strPath (Initialize runs first, closing any
    /// open file). Without bCreate the file must exist. With bCreate a missing
    /// file is created (with auto-vacuum on) and, unless bNoTable, the bound
    /// table is created from the items by CreateTable: on an existing file
    /// **that replaces the bound table with an empty one**.
    /// @needs a table name and items when bCreate is true and bNoTable false.
    /// @return true when the file is open; false for an empty path (nothing
    /// changes then), a missing file without bCreate, or a file the engine
    /// cannot open.
    /// @raises as Initialize, and as CreateTable when it creates the table.
    bool LoadDB(const CString &strPath, bool bCreate = false, bool bNoTable = false);

    // Data items.

    /// Registers the caller's variable pData of type eType under strName
    /// (upper-cased: the column's name). An empty name or a NULL pointer is
    /// ignored; a name registered again replaces its item in place.
    /// @needs nothing; register every item before the first Query. An item
    /// registered after the columns were matched has no column until
    /// CheckAllFields runs again, and a load then shows "Out of range. (Field
    /// Index)" in a message box.
    void RegisterDataItem(const CString &strName, QDBITEM_TYPE eType, void *pData);
    /// Forgets every item; the variables are not touched.
    void ClearItem();
    /// Resets every variable: numbers to 0, texts emptied, blobs cleaned; an
    /// object item is left as it is.
    /// @needs open (else nothing happens) and items.
    /// @raises -1 without items.
    void ClearAllDataItems();
    /// Checks that an item is registered.
    /// @raises -1 "DATA ITEM is not registered. (0 items)" without items.
    void CheckDataItems();

    // Schema: created, described and reconciled from the items.

    /// The creation text from the item names alone, without column types:
    /// " CREATE TABLE [T] (A,B); " in the items' walk order; "" without a table
    /// name or items. Never raises.
    CString GetDDL();
    /// Creates the bound table: CreateTable(GetTableName()).
    /// @raises -1 "DB Schema Error! (TableName or Data Item is Empty)" without a
    /// table name or items; otherwise as CreateTable(const CString &).
    void CreateTable();
    /// Drops the table strName if it exists and creates it anew with one typed
    /// column per item (INTEGER, REAL, TEXT or BLOB by the item's type), in the
    /// items' walk order. Both run in one savepoint: when the creation fails,
    /// the stored table and its rows stay.
    /// @needs open and items.
    /// @raises -1 without items; the engine's code when the file is closed
    /// (1), busy (5) or refuses the statement.
    void CreateTable(const CString &strName);
    /// Matches the items to the columns of the stored table and records each
    /// item's column index (Query runs it before its first query after LoadDB).
    /// A missing table is created from the items. When an item has no column,
    /// the table is rebuilt in one transaction to hold exactly the items, in
    /// their walk order and without column types: the data of the columns that
    /// stay and every row id are kept, **a stored column that no item names is
    /// dropped with its data**, new columns are NULL. A table that shares no
    /// column with the items cannot be rebuilt.
    /// @needs open and items; no transaction of the caller's own open on
    /// GetQDB() when a rebuild is needed (it then answers false and leaves the
    /// caller's work alone).
    /// @return true when every item has a column; false when closed, or when
    /// the rebuild failed and was rolled back (the table is then as it was).
    /// @raises -1 without items; the engine's code when creating a missing
    /// table fails, or when the filter or sort is not valid SQL (the column
    /// count is taken with them), before anything changed.
    bool CheckAllFields();

    // Filter, sort and query text.

    /// Sets the condition of the next Query, without the word WHERE (SQL text
    /// of the caller's, pasted unchanged), and returns the one it replaces.
    /// Nothing runs until the next Query.
    CString SetFilterQuery(CString strWhere);
    /// Sets the ordering of the next Query, without the words ORDER BY, and
    /// returns the one it replaces.
    CString SetSortQuery(CString strOrderBy);
    /// The SELECT over the bound table: " SELECT ROWID AS ROWID FROM [T] "
    /// (bRowIDOnly) or " SELECT * FROM [T] ", then " WHERE " and the filter
    /// (bWhere, when there is one) and " ORDER BY " and the sort (bOrder, when
    /// there is one).
    /// @needs open, else "".
    CString GetQuery(bool bRowIDOnly, bool bWhere, bool bOrder);

    // The row-id snapshot and the cursor.

    /// Runs the filter and the sort: keeps the row ids of the matching records
    /// in sort order (a snapshot; other connections' changes show at the next
    /// Query), loads the first record into the variables and calls
    /// m_pfnNotify(1).
    /// @needs open and idle. The first Query after LoadDB matches the columns
    /// first (CheckAllFields).
    /// @return true when records were found. **False both when no record
    /// matches and when the query cannot run** (closed, an add or edit pending,
    /// a failed reconciliation): check the state first to tell them apart.
    /// When nothing matches, GetQueryRecordCount() becomes 0 but the snapshot,
    /// the position, IsEOF and **the variables keep their values from before**:
    /// they still hold the last record loaded, not a cleared one.
    /// @raises the engine's code for a filter or sort that is not valid SQL
    /// (1), and as CheckAllFields.
    /// @box when loading the first record fails (Query still answers true).
    bool Query();
    /// Moves to record nPos (from 1) of the snapshot and loads it. nPos 0 (or
    /// less) loads the first record and leaves the position at nPos (0: before
    /// the first). Beyond the last record: nothing is loaded, IsEOF becomes
    /// true and the position stays on the last record. A record deleted since
    /// the Query loads nothing: the variables keep their values.
    /// @needs open, a query, idle.
    /// @return true when a record was loaded (or tried); false for a missing
    /// state or beyond the last record.
    /// @raises the engine's code when the row cannot be read (the table gone).
    /// @box when a column of the record cannot be loaded.
    bool Move(__int64 nPos);
    /// Move(1).
    bool MoveFirst();
    /// Move(GetQueryRecordCount()).
    bool MoveLast();
    /// Moves to the next record and loads it. After the last record it answers
    /// true once more, loading nothing and setting IsEOF; the call after that
    /// answers false. Walk with
    /// `for (bool found = Query(); found && !IsEOF(); MoveNext())`.
    /// @needs a query (with IsEOF false) and idle.
    /// @return false at the end, or while adding or editing; true otherwise.
    /// @raises as Move.
    /// @box as Move.
    bool MoveNext();
    /// Moves to the previous record and loads it. From the first record it
    /// loads the first record again and leaves the position at 0, where the
    /// next call answers false.
    /// @needs a position above 0 and idle.
    /// @raises as Move.
    /// @box as Move.
    bool MovePrev();
    /// Appends a row id to the snapshot; the record count follows the snapshot's
    /// size. Update and FullAdd call it for the record they added.
    void AddRowIDCache(__int64 nRowID);
    /// Loads the current row of the caller's cursor into the variables. The
    /// columns are read by the items' column indexes, so the cursor must select
    /// every column of the bound table in its stored order (" SELECT * FROM
    /// [T] ... "). Every variable is reset first. A complete load ends a
    /// pending add or edit.
    /// @needs open (else nothing happens), items, and matched columns
    /// (CheckAllFields or a Query).
    /// @raises -1 without items.
    /// @box when a column cannot be read ("Out of range. (Field Index)", "Null
    /// data item found."); the load stops at that item and the edit state stays.
    void LoadRecord(CQDBRecordSet &rs);

    // Writing records.

    /// Starts adding a record: the caller sets the variables, then Update
    /// writes them. bClear resets the variables first (ClearAllDataItems).
    /// @needs open and idle.
    /// @return true when the add started.
    /// @raises -1 without items when bClear is true.
    bool SetAdd(bool bClear = true);
    /// Starts editing the record at the cursor: the caller changes the
    /// variables, then Update writes them (or Delete removes the record). The
    /// cursor stays on this record until the edit ends.
    /// @needs open, a query, idle, and the cursor on a record.
    /// @return true when the edit started.
    bool SetEdit();
    /// Writes the pending add or edit from the variables. An add inserts a new
    /// record naming the items' columns (FullAdd when the table has more
    /// columns than items), appends its row id to the snapshot and puts the
    /// cursor on it; an edit updates every item's column of the record entered
    /// with SetEdit, or of the row id nRowID when it is not -1. Then
    /// m_pfnNotify(0), and the object is idle again.
    /// @needs open, items, and adding or editing (SetAdd or SetEdit first).
    /// @return true when written; false without a pending add or edit (no
    /// box), and false after a failure, which leaves the add or edit pending
    /// so that the caller can retry.
    /// @raises -1 without items, even while closed.
    /// @box on a failure of the engine (a constraint: "Abort due to contraint
    /// violation.", a busy file: "The database file is locked.") or of a text
    /// conversion.
    bool Update(__int64 nRowID = -1);
    /// Adds the pending record with its columns named: the integer and text
    /// items in one INSERT, then each REAL, object and non-empty blob item by
    /// an UPDATE of its own, all in one savepoint, so that a failure leaves no
    /// partial record. Update uses it when the table has more columns than
    /// items.
    /// @needs open, items, adding, and matched columns (CheckAllFields or a
    /// Query), with no more items than the table has columns.
    /// @return true when added; false for a missing state or an INSERT the
    /// engine refuses (the add stays pending).
    /// @raises -1 without items.
    /// @box on a failure raised inside (a conversion, a REAL column's UPDATE).
    bool FullAdd();
    /// Sets one column of one row to a text value (converted to UTF-8, written
    /// as a SQL literal; a text that cannot be converted is written empty).
    /// strField is pasted unchanged. The variables and the cursor are not touched.
    /// @needs open (closed: false); no edit state.
    /// @return true when the engine ran the UPDATE (also when no row has that id).
    /// @raises the engine's code when the statement does not compile (an
    /// unknown column: 1).
    bool UpdateFieldDirect(__int64 nRowID, const CString &strField, const CString &strValue);
    /// Deletes the record at the cursor, which is the record entered with SetEdit.
    /// The snapshot, the position and **the edit state stay**: end the edit
    /// with Update() (which now changes no row) or LoadDB before the next Query.
    /// @needs open and editing (SetEdit first).
    /// @return true when the engine ran the DELETE; false for a missing state
    /// or a failure code of the engine (5 for a busy file).
    /// @raises the engine's code for an error it raises (1 when the table is gone).
    bool Delete();
    /// Deletes every record matching strWhere (SQL text without WHERE, pasted
    /// unchanged), or the filter when strWhere is empty, or every record when
    /// both are empty. The edit state, the snapshot and the position stay.
    /// @needs open and editing (SetEdit first).
    /// @return true when the engine ran the DELETE; false for a missing state
    /// or a failure code of the engine.
    /// @raises the engine's code for a condition that is not valid SQL (1).
    bool DeleteAll(CString strWhere);
    /// Fills arrRowID with the row ids of the records matching strWhere (SQL
    /// text without WHERE). An empty condition leaves the array alone.
    /// @needs nothing: any failure (closed, a condition that is not valid SQL)
    /// ends the search quietly.
    /// @return true when at least one record matches; **false when none does**,
    /// and also on a failure, with the array empty.
    bool FindRecords(const CString &strWhere, CArray<__int64, __int64> &arrRowID);
    /// Whether a record matches strWhere: FindRecords into a scratch array.
    bool IsExistRecord(const CString &strWhere);

    // Field headings of views.

    /// Heads the item strField (a registered item's name, letter case aside)
    /// with alias.strAlias in the views (both upper-cased). Ignored for an
    /// unknown item or an alias equal to the item's name.
    void SetFieldAlias(CString strField, QDBALIAS_ITEM alias);
    /// Removes the alias of the item named exactly strField (pass the upper-case name).
    void RemoveFieldAlias(const CString &strField);

    // Whole-file operations, forwarded to the connection.

    /// CQDB::CompactDB on the open file.
    /// @needs open and idle, else false.
    /// @raises as CQDB::CompactDB (1 inside the caller's transaction).
    bool CompactDB();
    /// CQDB::ImportDB of the file strPath into the open file.
    /// @needs open and a path, else false.
    /// @raises as CQDB::ImportDB.
    bool ImportDB(CString strPath);
    /// CQDB::ExportDB of the open file into strPath. A path naming the open
    /// file itself (by its identity: another path, a link) answers true and
    /// writes nothing.
    /// @needs open and a path, else false.
    /// @raises as CQDB::ExportDB.
    bool ExportDB(CString strPath);

    /// The bound table's name.
    CString GetTableName();
    /// Whether a file is open.
    bool IsDBLoaded();
    /// The object's own connection, for the CQDB members on the same file. A
    /// cursor or statement taken from it must be finished before the table
    /// closes (Initialize, LoadDB) or it raises 5.
    CQDB *GetQDB();
    /// The path of the open file, as given to LoadDB; "" while closed.
    CString GetDBPath();
    /// The filter, as set.
    CString GetFilterQuery();
    /// The sort, as set.
    CString GetSortQuery();
    /// The type of the item named strName (letter case aside); QDBITEM_NONE
    /// when there is none or while closed.
    QDBITEM_TYPE GetItemType(CString strName);
    /// The registration number of the item named strName (letter case aside);
    /// -1 when there is none or while closed.
    int GetItemIndex(CString strName);
    /// Copies the registry into map (emptied first; left empty while closed).
    void GetItemMap(QDBITEM_MAP &map);
    /// The number of items.
    /// @raises -1 without items.
    int GetItemCount();
    /// Whether the cursor went past the last record (true before the first Query).
    bool IsEOF();
    /// The row id of the record at the cursor; -1 when the position is 0 or
    /// beyond the record count (as after a Query that found nothing).
    __int64 GetCurRecordRowID();
    /// The position, from 1; 0 before the first record.
    unsigned int GetCurRecordPos();
    /// The number of records of the last Query (plus the records added since).
    __int64 GetQueryRecordCount();
    /// @{
    /// The text of column nIndex (or of the column named strField) of the
    /// record at the cursor, read from the file now.
    /// @needs open and the cursor on a record, else "".
    /// @raises -1 for a column index outside the table.
    CString GetFieldValueText(int nIndex);
    CString GetFieldValueText(CString strField);
    /// @}
    /// The stored table's name of column nIndex; "" out of range or while closed.
    CString GetFieldName(int nIndex);
    /// The index of the stored table's column named strField (letter case
    /// aside); -1 when none or while closed.
    int GetFieldIndex(CString strField);
    /// The number of columns of the stored table, as the last CheckAllFields
    /// counted them; 0 before.
    int GetFieldCount();

    /// Called with 1 after a successful Query and with 0 after Update ran its statement.
    void (*m_pfnNotify)(int) = nullptr;

protected:
    /// Creates a temporary view strViewName of the table: the items in
    /// registration order, some under an alias (SetFieldAlias), followed by
    /// the row id, with an optional condition and ordering (SQL text, pasted
    /// unchanged). bDropFirst drops a view of that name first. It records for
    /// each view column its source column (GetViewFieldOrignalIndex). The view
    /// lives until the connection closes.
    /// @return true when the engine created it (or it already existed); false
    /// without a name or items.
    /// @raises the engine's code for a text the engine does not compile (every
    /// field left out, a bad condition).
    bool CreateView(const CString &strViewName, const CString &strWhere, const CString &strOrderBy, bool bDropFirst);
    /// Drops the view (and forgets the recorded source columns); true when the
    /// engine ran the statement.
    bool DropView(const CString &strViewName);
    /// The source column index recorded for the view column named exactly strField; -1 when none.
    int GetViewFieldOrignalIndex(const CString &strField);
    /// A cursor over every row of the view.
    /// @raises as CQDB::ExecQuery.
    CQDBRecordSet GetRecordSetFromView(const CString &strViewName);
    /// The number of rows of the view.
    /// @raises as CQDB::ExecScalar.
    __int64 GetRecordCountFromView(const CString &strViewName);

    /// The connection to the database file.
    CQDB m_db;
    int m_nEditMode = 0; ///< 0 idle, 1 adding (SetAdd), 2 editing (SetEdit)
    /// The bound table's name.
    CString m_strTableName;
    /// Whether the last CheckAllFields found every item a column.
    bool m_bFieldsVerified = false;
    /// The registered items.
    QDBITEM_MAP m_mapItem;
    /// The row-id snapshot of the last Query, in sort order.
    CArray<__int64, __int64> m_arrRowID;
    /// Whether the cursor went past the last record.
    bool m_bEOF = true;
    /// The condition of the query, without WHERE.
    CString m_strFilter;
    /// The ordering of the query, without ORDER BY.
    CString m_strSort;
    /// The stored table's column count, as CheckAllFields counted it.
    int m_nFieldCount = 0;
    /// The number of records of the snapshot.
    __int64 m_nQueryRecordCount = 0;
    unsigned int m_nCurRecordPos = 0; ///< 1-based into m_arrRowID; 0 before the first record
    /// The row id of the record being edited (or just added); 0 when none.
    __int64 m_nEditRowID = 0;
    /// The aliases: upper-cased field name to heading.
    CMap<CString, const char *, QDBALIAS_ITEM, QDBALIAS_ITEM> m_mapAlias;
    /// The last view's columns: heading to source column index.
    CMap<CString, const char *, int, int> m_mapViewField;

private:
    bool IsEditPending();
    // Loads the record with this row id; a record gone since the query changes nothing.
    void LoadRowById(__int64 nRowID);
    bool RebuildTable(const CString &strStoredColumns, const CString &strNewColumns, const CString &strCommonColumns,
                      const CString &strRowIdColumn);

    // The text of the row look-up by row id, kept for the table it was made for.
    CString m_strRowLookupTable;
    CString m_strRowLookupSql;
    // The columns of the look-up that the items were last matched with (its
    // ColumnsStamp); 0 before the first look-up.
    unsigned long long m_nRowLookupColumns = 0;
};
