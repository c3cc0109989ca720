#pragma once

#include <memory>

#include "qdb/embedded/recordset.h"
#include "qdb/embedded/statement.h"
#include "qdb/host/collections.h"
#include "qdb/export.h"
#include "qdb/host/string.h"
#include "qdb/host/types.h"

struct sqlite3;
struct sqlite3_stmt;

/// @file
/// CQDB, a connection to an embedded database file, and QDBFIELDINFO, what it
/// answers of a column.

/// One column of a table as the engine itself describes it (PRAGMA
/// table_xinfo): exact where GetFieldNameAndTypes cuts text. Texts are in the
/// ANSI code page.
struct QDBFIELDINFO {
    /// The column's name, without the quotes of its definition.
    CString strName;
    /// The declared type as written ("NUMERIC(10,2)", "INTEGER"); empty when
    /// the column has none.
    CString strType;
    /// Whether the column is declared NOT NULL.
    bool bNotNull = false;
    /// The default's text as written in the definition ("'abc'", "0",
    /// "CURRENT_TIMESTAMP"); empty when the column has no default.
    CString strDefault;
    /// The column's position in the primary key, from 1; 0 when it is not part
    /// of it.
    int nPrimaryKey = 0;
    /// 0 for an ordinary column, 1 for a hidden column of a virtual table, 2
    /// for a generated column computed when read (VIRTUAL), 3 for one stored
    /// (STORED).
    int nHidden = 0;
};

/// How far a whole-file operation that is watched (the overloads of
/// CQDB::ImportDB, ExportDB, MergeDB and CompactDB that take a
/// QDB_PROGRESS_CALLBACK) has come, in rows.
struct QDBPROGRESS {
    /// The rows dealt with so far; grows with each call, and equals nTotal in
    /// the last call of work that completes.
    __int64 nDone;
    /// The rows of the whole work, counted before it began: the rows of every
    /// table copied (ImportDB, ExportDB, CompactDB), or of both sides of every
    /// table merged, which are all compared (MergeDB).
    __int64 nTotal;
    /// The table at hand, in the ANSI code page; "" before the first table and
    /// in the last call.
    const char *pszTable;
};

/// A progress callback: called many times while the work runs, also within
/// one table's copy, on the thread that runs the work, from inside the
/// engine (its progress handler); pContext is the caller's, as given to the
/// operation. Answers true to go on, false to stop: the work then stops at
/// once, everything it did is rolled back, and the operation answers false.
/// A callback that throws stops the work as well (what it throws is dropped).
/// It must not call back into the library.
typedef bool (*QDB_PROGRESS_CALLBACK)(const QDBPROGRESS *pProgress, void *pContext);

/// CQDB: one connection of the embedded engine to one database file, or to an
/// in-memory database (":memory:").
///
/// The connection belongs to the object; copying moves it (the source is left
/// Closed, its connection not closed). Cursors and statements handed out hold
/// engine statements of this connection: they must be finished before it is
/// closed, and CloseDB is refused (code 5) while one lives. A CQDB with its
/// cursors and statements is used by one thread at a time; Interrupt is the
/// one call meant for another thread. For that call alone the object keeps a
/// lock of its own: the engine handle is guarded while the owning thread
/// opens, closes or hands over the connection (never while a statement runs),
/// so that an Interrupt never meets a handle being freed.
///
/// States: Closed (no handle), Failed (the engine's open failed but left a
/// handle, which the next CloseDB releases), Open. Errors are raised as
/// CQDBException *: code -1 for the library's own checks, otherwise the
/// engine's result code. SQL text reaches the engine byte for byte; only file
/// paths are converted, from the ANSI code page to UTF-8. A relative path
/// that begins with "file:" names a file of that name (the engine would read
/// it as a URI).
///
/// Three ways of answering, by member: ExecCommand returns the engine's code,
/// ExecQuery and ExecScalar raise, the schema and transfer members answer true
/// or false (and raise where said). Whichever way a failure is answered, it is
/// also told to the diagnostics handler (qdb/diagnostics.h), and a raise
/// carries the engine's own message, extended code and SQL (CQDBException).
/// CQDBTransaction makes a transaction of a scope.
class QDB_EXPORT CQDB {
public:
    /// Closed.
    CQDB();
    /// Takes over the source's connection, leaving the source Closed.
    CQDB(const CQDB &src);
    /// Closes this object's connection as CloseDB does (and raises as it does),
    /// then takes over the source's.
    CQDB &operator=(const CQDB &src);
    /// Closes the connection; a refusal never leaves the destructor (the
    /// engine then frees the connection after its last statement).
    virtual ~CQDB();

    /// Opens an existing file read-write, clearing its read-only attribute;
    /// creates it first when it is missing and bCreate is true. False when the
    /// path is empty, missing (without bCreate), cannot be made writable, or the
    /// engine refuses it. An open connection is closed first (and raises as
    /// CloseDB does).
    bool OpenDB(const CString &path, bool bCreate);
    /// Opens read-write, creating the file when it is missing; an empty path
    /// gives a private temporary database. False when a connection is held.
    bool CreateDB(const CString &path);
    /// Closes the connection (nothing happens while Closed). Raises the
    /// engine's code, keeping everything, when the engine refuses: 5 while a
    /// cursor or statement of the connection lives.
    void CloseDB();
    /// The busy timeout of an open connection, in units of 10 seconds; ignored
    /// while closed. The default is 30 (300 s).
    void SetTimeout(unsigned int nTimeout);

    /// Runs the first statement of the text (its first row at most) and returns
    /// 0 on success or the engine's failure code (19 for a constraint, 5 for a
    /// busy database); 1 when closed or when the text holds no statement.
    /// Compile errors and SQLITE_ERROR itself are raised.
    int ExecCommand(const CString &sql);
    /// Runs a query and returns a cursor on its first row (or at its end).
    /// Raises -1 when closed, the engine's code when it fails, and 0 when the
    /// text holds no statement.
    CQDBRecordSet ExecQuery(const CString &sql);
    /// Column 0 of the first row as a 64-bit integer; raises -1 without a row,
    /// and as ExecQuery does.
    __int64 ExecScalar(const CString &sql);
    /// Asks the engine to abort the statement running on this connection,
    /// which then fails with code 9. Safe from another thread, also while the
    /// owning thread opens, closes or copies the connection (then it waits
    /// the instant that change takes, and does nothing without a handle).
    void Interrupt();

    /// Whether the connection is Open.
    bool IsOpen() const { return m_bOpen; }
    /// The path the connection was opened with, as given; empty while Closed.
    CString GetPath() const { return m_strPath; }
    /// The busy timeout in units of 10 seconds.
    unsigned int GetTimeout() const { return m_nTimeout; }
    /// The engine's last inserted rowid on this connection; 0 without a handle.
    __int64 GetLastInsertedRecordIndex() const;
    /// The engine's handle of the connection, for what the library does not
    /// wrap; NULL when Closed (in the Failed state, the handle of the failed
    /// open). Borrowed: the CQDB still owns it, so never close it; it is valid
    /// only while the connection stays open in this object (CloseDB, OpenDB and
    /// copying this object end it). The engine keeps one progress handler and
    /// one trace callback per connection: the whole-file operations that take
    /// a progress callback install their own progress handler for their run and
    /// leave none afterwards, and the library's statement trace
    /// (QDBSetStatementTrace) replaces the application's trace callback while
    /// it is on; the library's wins, so set yours again afterwards.
    sqlite3 *GetDBHandle() const;

    // ---- Prepared statements, schema and file transfer: declared below in
    // ---- their own block and implemented in their own sources.

    /// Compiles the first statement of sql, with "?" parameters, into a
    /// statement of this connection. Raises -1 when closed and the engine's
    /// code when the text does not compile; a text without a statement gives
    /// a statement object that holds none.
    CQDBStatement CompilePreparedQuery(const CString &sql);

    /// Whether the table exists. The schema members: schema of the main
    /// database (temporary and attached ones are not seen). On a closed
    /// connection every member answers "no" (false, 0, -1, "" or an untouched
    /// output) without raising. Table names are compared exactly, column names
    /// without regard to letter case; names are placed into the SQL unchanged
    /// (a table name with a single quote raises 1). A table that does not exist
    /// gives the same "no".
    bool IsExistTable(const CString &table);
    /// The number of tables, the engine's own (sqlite_sequence) included.
    __int64 GetTableCount();
    /// The names of all tables, in the engine's order (the array is emptied first).
    void GetTableNames(CStringArray &names);
    /// Whether a one-row query of field on table compiles; the table may be empty.
    bool IsExistField(const CString &table, const CString &field);
    /// The number of columns of the table.
    int GetFieldCount(const CString &table);
    /// The engine's name of column nIndex (UTF-8, not converted); "" out of range.
    CString GetFieldName(const CString &table, int nIndex);
    /// The index of the column named field (letter case aside); -1 when none.
    int GetFieldIndex(const CString &table, const CString &field);
    /// "field type flags " with the flag texts " PRIMARY KEY ", " NOT NULL "
    /// and " AUTOINCREMENT " where they apply, each part followed by one
    /// blank; "" for a column that does not exist.
    CString GetFieldMetaData(const CString &table, const CString &field);
    /// Column name -> declared type, cut from the table's CREATE text at every
    /// comma and at the first blank of each item (an item without a blank is
    /// a name of type TEXT). The cut is plain text: a comma inside parentheses
    /// cuts too, so NUMERIC(10,2) and PRIMARY KEY (a, b) give broken entries,
    /// and a table constraint becomes an entry named after its first word.
    /// The map is emptied first; false for a table that does not exist.
    bool GetFieldNameAndTypes(const CString &table, CMapStringToString &map);
    /// Every column of a table or view of the main database as the engine
    /// describes it, in column order, hidden and generated columns included:
    /// exact for types such as NUMERIC(10,2), table constraints, quoted and
    /// non-ASCII names. Unlike the other schema members, it converts: the
    /// table name from the ANSI code page to the engine's UTF-8, and the
    /// names and texts it answers back. False, with fields untouched, when the
    /// connection is closed or no such table or view exists; otherwise fields
    /// is replaced. Raises the engine's errors (-1 when the name cannot be
    /// converted).
    bool GetFieldInfo(const CString &table, CArray<QDBFIELDINFO, const QDBFIELDINFO &> &fields);
    /// Adds a column from its definition (name, then optional type and
    /// constraints); true only when the engine took it. A bare name already
    /// present gives false; a definition the engine refuses raises 1.
    bool AddField(const CString &table, const CString &column);
    /// Dropping a column is not offered: false, and the table stays as it is.
    bool DropField(const CString &table, const CString &field);
    /// The number of rows of the table; 0 when it does not exist.
    __int64 GetRecordCount(const CString &table);

    /// Replaces or creates, in this database, every table of the file path.
    ///
    /// The whole-file transfers: each attaches the other file for its run and
    /// detaches it again whatever happens; its copies run in one transaction,
    /// so a copy that fails rolls all of them back and gives false. Tables
    /// whose names begin with "sqlite_" (the engine's own) are passed over;
    /// only rows and column names are copied, never keys, indexes or triggers.
    /// Import and export raise the errors the engine raises, after rolling
    /// back and detaching; merge answers false instead. Table names pass from
    /// one file to the other as the engine stores them, so names in any
    /// script travel under every code page. All three refuse
    /// (false) while a transaction is open on the connection, and a path that
    /// names the connection's own file.
    bool ImportDB(const CString &path);
    /// Writes this database's tables, then its views, into the file path,
    /// created anew: into a new file beside it ("<name>.qdb-export-<process
    /// id>-<serial>", which the statements name), put in the old file's place
    /// with the old file's permission bits only when complete. A failure or a
    /// crash at any point leaves the old file whole; a new file a crash left is
    /// removed by the next export of that path. The folder needs room for both
    /// files. Refuses (false): a file that a connection of the library holds
    /// open, this one's own file included; a file that a connection of another
    /// process is in a transaction on or reading (or, in WAL mode, has open;
    /// an idle connection to a file in rollback mode cannot be seen, and goes
    /// on with the old file); a file the engine cannot write (no permission).
    /// Before the old file goes, the engine rolls back into it what a crashed
    /// writer's journal holds, and its "-journal", "-wal" and "-shm" go with it.
    bool ExportDB(const CString &path);
    /// For every table both sides hold, adds the rows the target lacks (all
    /// columns compared); bIntoThis true makes this database the target. Two
    /// names are one table when the engine takes them for one (letter case of
    /// ASCII letters aside); true only when every such table was merged.
    bool MergeDB(const CString &path, bool bIntoThis);
    /// Rebuilds the open file (VACUUM). False when closed or when the engine
    /// answers a failure code (5 for a busy file); raises 1 where the engine
    /// cannot compact: inside a transaction, or while a cursor or statement
    /// of the connection runs.
    bool CompactDB();

    /// The whole-file operations above, watched and stoppable: each does what
    /// its plain form does, with the same statements, answers and raises, and
    /// calls pfnProgress (see QDB_PROGRESS_CALLBACK) with its figures: first
    /// as each table's copy begins, then many times within it, last with
    /// nDone equal to nTotal. The rows are counted before the work begins (a
    /// COUNT of each table, which a NULL pfnProgress skips: the plain form
    /// then runs). CompactDB's figure within a table is estimated from the
    /// engine's own work, as the engine counts no rows while it rebuilds the
    /// file; the others count the rows the engine has read. When the callback
    /// stops the work, the operation answers false, as after Interrupt: the
    /// copies are rolled back, the open database is as before, the other file
    /// of an import or a merge is untouched, and an export leaves its target
    /// as a failed export does (the old file whole). The engine keeps one
    /// progress handler per connection: the operation sets its own for its
    /// run and leaves none afterwards, so a handler the application set
    /// through GetDBHandle is gone (set it again).
    bool ImportDB(const CString &path, QDB_PROGRESS_CALLBACK pfnProgress, void *pContext);
    /// ExportDB(path), watched; see ImportDB(path, pfnProgress, pContext).
    bool ExportDB(const CString &path, QDB_PROGRESS_CALLBACK pfnProgress, void *pContext);
    /// MergeDB(path, bIntoThis), watched; see ImportDB(path, pfnProgress, pContext).
    bool MergeDB(const CString &path, bool bIntoThis, QDB_PROGRESS_CALLBACK pfnProgress, void *pContext);
    /// CompactDB(), watched; see ImportDB(path, pfnProgress, pContext).
    bool CompactDB(QDB_PROGRESS_CALLBACK pfnProgress, void *pContext);

    /// What the connection holds beside the engine handle; defined, and
    /// reached, inside the library only.
    struct Internals;

private:
    // Raises -1 "DB Handle not found." without a handle.
    void CheckDB() const;
    // The first statement of sql, or NULL when closed or when the text holds
    // none; compile errors are raised.
    sqlite3_stmt *Compile(const CString &sql);
    // Opens the engine on the ANSI path with the given open flags.
    bool OpenEngine(const CString &path, int flags);
    // Closes the engine connection and returns the engine's code; on success
    // the object is Closed, otherwise unchanged. Statements the connection
    // caches for itself are finalized here, before the engine is asked.
    int CloseConnection() noexcept;
    // Moves everything the connection consists of from src to this object.
    void TakeOver(const CQDB &src);

    // Mutable because copying from a connection takes it away.
    mutable sqlite3 *m_pDB = nullptr;
    mutable bool m_bOpen = false;
    mutable CString m_strPath;
    unsigned int m_nTimeout = 30;
    // Never null; the object stays with this CQDB (a copy moves its contents).
    const std::unique_ptr<Internals> m_pInternals;
};
