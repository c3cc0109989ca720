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
/// CQDB, a connection to an embedded database file.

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
/// or false (and raise where said).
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
