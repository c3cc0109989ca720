#pragma once

#include "qdb/embedded/recordset.h"
#include "qdb/export.h"
#include "qdb/host/string.h"
#include "qdb/host/types.h"

struct sqlite3;
struct sqlite3_stmt;

// CQDB: one connection of the embedded engine to one database file, or to an
// in-memory database (":memory:").
//
// The connection belongs to the object; copying moves it (the source is left
// Closed, its connection not closed). Cursors and statements handed out hold
// engine statements of this connection: they must be finished before it is
// closed, and CloseDB is refused (code 5) while one lives. A CQDB with its
// cursors and statements is used by one thread at a time; Interrupt is the
// one call meant for another thread.
//
// States: Closed (no handle), Failed (the engine's open failed but left a
// handle, which the next CloseDB releases), Open. Errors are raised as
// CQDBException *: code -1 for the library's own checks, otherwise the
// engine's result code. SQL text reaches the engine byte for byte; only file
// paths are converted, from the ANSI code page to UTF-8.
class QDB_EXPORT CQDB {
public:
    CQDB() = default;
    CQDB(const CQDB &src);
    // Closes this object's connection as CloseDB does (and raises as it does),
    // then takes over the source's.
    CQDB &operator=(const CQDB &src);
    // Closes the connection; a refusal never leaves the destructor.
    virtual ~CQDB();

    // Opens an existing file read-write, clearing its read-only attribute;
    // creates it first when it is missing and bCreate is true. False when the
    // path is empty, missing (without bCreate), cannot be made writable, or the
    // engine refuses it.
    bool OpenDB(const CString &path, bool bCreate);
    // Opens read-write, creating the file when it is missing; an empty path
    // gives a private temporary database. False when a connection is held.
    bool CreateDB(const CString &path);
    // Raises the engine's code, keeping everything, when the engine refuses.
    void CloseDB();
    // The busy timeout of an open connection, in units of 10 seconds; ignored
    // while closed.
    void SetTimeout(unsigned int nTimeout);

    // Runs the first statement of the text (its first row at most) and returns
    // 0 on success or the engine's failure code (19 for a constraint, 5 for a
    // busy database); 1 when closed or when the text holds no statement.
    // Compile errors and SQLITE_ERROR itself are raised.
    int ExecCommand(const CString &sql);
    // Runs a query and returns a cursor on its first row (or at its end).
    // Raises -1 when closed, the engine's code when it fails, and 0 when the
    // text holds no statement.
    CQDBRecordSet ExecQuery(const CString &sql);
    // Column 0 of the first row as a 64-bit integer; raises -1 without a row.
    __int64 ExecScalar(const CString &sql);
    // Asks the engine to abort the statement running on this connection,
    // which then fails with code 9. Safe from another thread.
    void Interrupt();

    bool IsOpen() const { return m_bOpen; }
    CString GetPath() const { return m_strPath; }
    unsigned int GetTimeout() const { return m_nTimeout; }
    // The engine's last inserted rowid on this connection; 0 without a handle.
    __int64 GetLastInsertedRecordIndex() const;

    // ---- Prepared statements, schema and file transfer: declared below in
    // ---- their own block and implemented in their own sources.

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
    // caches for itself are to be finalized here, before the engine is asked.
    int CloseConnection() noexcept;
    // Registers the open file in the library's registry of open files, so
    // that the library refuses to delete it while it is open.
    void HoldFile(const char *enginePath);
    void ReleaseFile() noexcept;
    // Moves everything the connection consists of from src to this object.
    void TakeOver(const CQDB &src);

    // Mutable because copying from a connection takes it away.
    mutable sqlite3 *m_pDB = nullptr;
    mutable bool m_bOpen = false;
    mutable CString m_strPath;
    unsigned int m_nTimeout = 30;
    // The open file's device and inode while it is registered.
    mutable bool m_bFileHeld = false;
    unsigned long long m_nFileDevice = 0;
    unsigned long long m_nFileInode = 0;
};
