#pragma once

#include <cstdarg>

#include "qdb/export.h"
#include "qdb/gridstore/stringdb.h"
#include "qdb/host/collections.h"
#include "qdb/host/string.h"
#include "qdb/host/types.h"

struct sqlite3;
class CGridCtrl;

/// @file
/// CDBControl, the grid-table store.

/// CDBControl: a grid-table store. It keeps one table's worth of text as a
/// matrix of cells (rows by columns, counted from 0), loads it from the tables
/// of an embedded database file, writes rows back and copies the matrix into a
/// grid control.
///
/// Ownership: the control owns its database connection (closed by CloseDBFile,
/// the next OpenDBFile and the destructor), its rows and its cells. It is not
/// copied. Texts pass through unchanged: the caller's bytes are stored and read
/// back as they are.
///
/// Failures are result codes of the engine (0 for success). The writing and
/// listing members show them to the user in a message box with the stop icon
/// and the engine's message; the loading queries (FindDBData, GetDBDataAll,
/// RunQueryDirectEx) answer the code without a box.
///
/// Every statement the store builds is one statement and runs as one: a text
/// that holds a second one (a name read from a file may look like SQL) is
/// refused with 1 and the stop box "more than one statement: ..."; field names
/// taken from a file that are no plain identifiers are written double-quoted.
/// RunQueryDirect's text, InsertDBData's values list and the definitions of the
/// first CreateDBTable are the caller's SQL and run whole.
///
/// Threads: one thread at a time. The class-wide members below are shared by
/// every control of the process (the query callbacks fill them), so no two
/// queries may run at the same time, on any two controls. They are built when
/// the library is loaded and destroyed when it is unloaded.
///
/// @code
/// CDBControl store;
/// store.OpenDBFile("parts.qdb");
/// if (store.GetDBDataAll(&store, "parts", 1, "name") == 0)
///     for (long row = 0; row < store.GetRowCount(); ++row)
///         puts(store.GetStringData(row, 0));
/// @endcode
class QDB_EXPORT CDBControl {
public:
    /// No file, an empty matrix.
    CDBControl();
    /// Closes the file and destroys the cells.
    virtual ~CDBControl();
    /// @{
    /// Not copyable.
    CDBControl(const CDBControl &) = delete;
    CDBControl &operator=(const CDBControl &) = delete;
    /// @}

    /// The cell matrix. The count setters grow or shrink the matrix (a negative
    /// count counts as 0), keep the texts of the cells that stay, give new cells
    /// the empty text, and return TRUE.
    /// @{
    int SetRowCount(long nRows);
    int SetColumnCount(long nCols);
    /// @}
    /// Inserts an empty row before nRow, or appends one when nRow is negative
    /// (giving a control without columns one column first). Returns the new
    /// row's index, or -1 when nRow is not an existing row.
    int InsertRow(int nRow);
    /// Destroys every cell and row; both counts become 0. Returns TRUE.
    int DeleteAllItems();
    /// The cell, or nullptr outside the matrix. The control keeps the cell.
    CStringDB *GetStringDB(int nRow, int nCol) const;
    /// The cell's text; the empty text outside the matrix.
    CString GetStringData(int nRow, int nCol) const;
    /// Sets the cell's text; changes nothing outside the matrix.
    void SetStringData(int nRow, int nCol, CString strText);

    /// Opens the database file (closing the open one first). An empty path asks
    /// the user through the file dialog (cancelled: 0, no file open). The path
    /// is in the ANSI code page and is opened whole. On failure the stop box
    /// names the file and the engine's code is returned; the engine's handle
    /// for the failed file stays until CloseDBFile or the next open. A missing
    /// file is created.
    int OpenDBFile(CString strPath);
    /// Closes the file; nothing happens when none is open.
    void CloseDBFile();
    /// Whether the control holds an engine handle (TRUE also after a failed open).
    int IsOpenDB();
    /// The engine handle, borrowed: valid until the file is closed, and never
    /// to be closed by the caller.
    sqlite3 *GetDBase();

    /// Loads the rows of strTable whose strField equals strValue (bPrefix:
    /// begins with it, as LIKE, so the value's own % and _ keep their pattern
    /// meaning) into this control, sorted by strOrderField (strField when
    /// empty): nOrder 0 unsorted, 1 ascending, anything else descending.
    ///
    /// The queries that load their rows into a control: sort order 1
    /// ascending, 2 descending, anything else unsorted (FindDBData alone is
    /// different, as said). Names and SQL text are used as given; values go
    /// into SQL string literals with their quotes doubled. Every query empties
    /// this control's rows first; at its first result row it empties the
    /// target and replaces m_szFieldNameArray. They return 0 or the engine's
    /// code, without a message box (1 when no file is open).
    int FindDBData(CString strTable, CString strField, CString strValue, long nOrder, CString strOrderField,
                   int bPrefix);
    /// Loads every row of strTable into pTarget. pTarget may be nullptr: then
    /// only m_szFieldNameArray is filled. A missing table answers 1 without a box.
    int GetDBDataAll(CDBControl *pTarget, CString strTable, long nOrder, CString strOrderField);
    /// The value of strWantedField in the first row whose strKeyField equals
    /// strKeyValue; empty when the search fails or finds nothing. A failing
    /// search shows the stop box "Error in select statement ...". This
    /// control's rows are emptied.
    CString GetDataOnFindDB(CString strTable, CString strKeyField, CString strKeyValue, CString strWantedField,
                            long nOrder, CString strOrderField);
    /// Runs SQL text (every statement in it); on failure strError receives the
    /// engine's message, shown too when bShowMessage is non-zero. Returns 0 or
    /// the engine's code.
    int RunQueryDirect(CString strSql, CString &strError, int bShowMessage);
    /// Runs a query into pTarget; 1 when no file is open or pTarget is nullptr.
    int RunQueryDirectEx(CString strSql, CDBControl *pTarget, int bUnused);

    /// Creates strTable from complete column definitions (the caller's SQL)
    /// and reports only the reload of the new table's field names, so a
    /// creation that fails shows no box and answers the reload's code.
    ///
    /// The writing members return 0 or the engine's code, and show a failure
    /// in the stop box.
    int CreateDBTable(CString strTable, CStringArray &arColumns);
    /// Creates strTable from names and type codes (0 " INTEGER PRIMARY KEY",
    /// 1 " INTEGER", 2 " FLOAT", 3 " TEXT", 4 " BLOB", anything else or a
    /// missing code no type word), then reloads its field names.
    int CreateDBTable(CString strTable, CStringArray &arNames, CLongArray &arTypes);
    /// Drops the table strTable.
    int DeleteTable(CString strTable);
    /// Inserts one row; the values list is SQL written by the caller (quoting
    /// text values itself), formatted like printf ("I64" for 64-bit integers).
    int InsertDBData(CString strTable, const char *pszFormat, ...) __attribute__((format(printf, 3, 4)));
    /// Deletes the rows whose strKeyField equals strKeyValue.
    int DeleteDBData(CString strTable, CString strKeyField, CString strKeyValue);
    /// Sets the columns named by m_szFieldNameArray, in its order, to the
    /// values, in the rows whose strKeyField equals strKeyValue; refuses
    /// (SQLITE_RANGE, 25, with a box) when the counts differ.
    int ModifyData(CString strTable, CString strKeyField, CString strKeyValue, CStringArray &arValues);

    /// Appends the names of the tables (temporary ones included), by name.
    ///
    /// Schema listing: the lists are appended to; a failure shows the stop box.
    void GetTableName(CStringArray &arNames);
    /// The number of rows; -1 when the count fails.
    long GetCountData(CString strTable);
    /// Appends the field names of a table that has rows, and their type codes
    /// (as GetFiledType gives them; the caller frees the longs, or lets the
    /// CLongArray do so). A table without rows lists nothing. Returns 0 or the
    /// engine's code.
    int GetFieldNameAndType(CString strTable, CStringArray &arNames, CLongArray &arTypes);
    /// The type code (1 INTEGER, 2 FLOAT, 4 BLOB, 3 anything else, by exact
    /// comparison of the declared type) of the field at nIndex of
    /// m_szFieldNameArray; -1 outside the list or when the field is unknown.
    long GetFiledType(CString strTable, long nIndex);

    /// Loads a table and copies it into the grid (which must not be nullptr).
    /// A negative row offset puts a header row of field names first and makes
    /// it fixed; positive offsets leave the grid's first rows and columns as
    /// they are. bExtraRow adds an emptied last row; bLoad zero copies only the
    /// header. Only cells whose text changed are written.
    void SinkWithTavGrid(CGridCtrl *pGrid, CString strTable, long nRowOffset, long nColOffset, int bExtraRow, int bLoad,
                         long nOrder, CString strOrderField);
    /// Opens the workbook on the named sheet and closes it again without
    /// saving; TRUE when both worked. A workbook that cannot be opened shows
    /// a message box.
    int SetDBSinkWithExcel(CString strPath, CString strSheet);

    /// The number of rows of the matrix.
    long GetRowCount() const { return m_nRowCount; }
    /// The number of columns of the matrix.
    long GetColumnCount() const { return m_nColCount; }

    /// The column names of the last query that returned a row (or of the last
    /// table copied into a grid).
    ///
    /// The class-wide members, shared by every control of the process.
    static CStringArray &m_szFieldNameArray;
    /// The list a one-value search (GetDataOnFindDB) empties.
    static CStringArray &m_szFieldNameArrayForSearch;
    /// The type codes of m_szFieldNameArray, filled by SinkWithTavGrid.
    static CLongArray &m_nFiledTypeArray;
    /// The field of the last one-value search.
    static CString &m_szFindField;
    /// The value found by the last one-value search.
    static CString &m_szFindData;

protected:
    /// Loads the result of SQL text run on this control's database into pTarget
    /// (which may be nullptr); pDB is not used.
    int select_stmt(sqlite3 *pDB, const char *pszSql, CDBControl *pTarget);
    /// Runs SQL text on pDB and stores the value of strField in the first row in
    /// m_szFindData and strResult.
    int select_stmt_onedata(sqlite3 *pDB, const char *pszSql, CString strField, CString &strResult);
    /// Engine row callbacks: pCount points to an int counting the rows.
    /// @{
    static int select_callback(void *pCount, int nCols, char **ppValues, char **ppNames);
    static int select_callback_onlyone(void *pCount, int nCols, char **ppValues, char **ppNames);
    /// @}
    /// Formats like vsprintf ("I64" for 64-bit integers) into strOut, which
    /// always grows to the whole text.
    void FormatV(CString &strOut, const char *pszFormat, va_list args);

    /// One-based number of the row the row callbacks store next.
    static long first_row;

    /// The engine handle of the open file, or nullptr.
    sqlite3 *m_pDB;
    CObArray m_arRows; ///< CObArray rows, each holding m_nColCount CStringDB cells, all owned
    /// The number of rows of the matrix.
    long m_nRowCount;
    /// The number of columns of the matrix.
    long m_nColCount;

private:
    // The row handling shared by select_stmt and select_callback.
    template <class ValueAt, class NameAt> static void StoreRow(int nCols, ValueAt valueAt, NameAt nameAt);
    long TypeOfField(const CString &strTable, const CString &strField);
    CObArray *RowAt(long nRow) const;
    // A query reloading this control keeps its row objects past m_nRowCount
    // and reuses them for the rows it appends; FinishReload destroys the rest.
    void StartReload(long nCols);
    void AppendReloadedRow();
    void FinishReload();
    // Destroys the rows from nRow to the end of m_arRows.
    void DestroyRowsFrom(long nRow);
    // Gives the row nCols cells, destroying or making cells at its end; when
    // memory runs out it keeps the cells it had and raises std::bad_alloc.
    static void SizeRow(CObArray *pRow, long nCols);
    // A new row of nCols cells, and the owner that destroys one with its cells.
    static CObArray *NewRow(long nCols);
    struct RowDeleter {
        void operator()(CObArray *pRow) const;
    };

    // The control the row callbacks fill while a query runs; nullptr otherwise.
    static CDBControl *m_pFillTarget;
};
