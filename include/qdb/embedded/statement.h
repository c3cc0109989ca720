#pragma once

#include <string>

#include "qdb/embedded/recordset.h"
#include "qdb/export.h"
#include "qdb/host/string.h"
#include "qdb/host/types.h"

struct sqlite3;
struct sqlite3_stmt;

/// @file
/// CQDBStatement, a compiled statement with parameters.

/// CQDBStatement: one compiled statement with numbered parameters (the first
/// is 1), made by CQDB::CompilePreparedQuery, bound and executed repeatedly.
///
/// Ownership: it owns its engine statement and finalizes it when destroyed or
/// assigned over; the connection is borrowed and must stay open until the
/// statement is finished. Copying hands the statement over: the source keeps
/// its connection pointer but no statement. Bound text and blobs are copied by
/// the engine, so the caller's buffers may go right after the call. Errors are
/// raised as CQDBException *. One thread at a time (the connection's).
///
/// Without a statement (a text without one, after ExecQuery, or handed over)
/// the binds and Reset do nothing, ExecCommand returns -1 and ExecQuery raises -1.
///
/// @code
/// CQDBStatement insert = db.CompilePreparedQuery("INSERT INTO parts(name, weight) VALUES(?, ?)");
/// insert.Bind(1, CString("bolt"));
/// insert.Bind(2, 0.012);
/// insert.ExecCommand(); // 1 row changed; bind and run again
/// @endcode
class QDB_EXPORT CQDBStatement {
public:
    /// Without a connection or statement.
    CQDBStatement();
    /// Takes over pStmt, which may be NULL, of the connection pDB.
    CQDBStatement(sqlite3 *pDB, sqlite3_stmt *pStmt);
    /// @{
    /// Takes the statement from src (the target's own is finalized first).
    CQDBStatement(const CQDBStatement &src);
    CQDBStatement &operator=(const CQDBStatement &src);
    /// @}
    /// Finalizes the statement, quietly.
    ~CQDBStatement();

    /// The bind forms raise the engine's code on refusal: 25 for an index
    /// outside 1..parameter count, 21 in the middle of an execution. Text is
    /// converted from the ANSI code page to UTF-8; an empty text is bound as
    /// an empty text, not as NULL. A negative blob byte count raises -1; a
    /// NULL blob pointer binds NULL. A binding stays until it is bound again.
    /// @{
    void Bind(int nIndex, const CString &strValue);
    void Bind(int nIndex, int nValue);
    void Bind(int nIndex, __int64 nValue);
    void Bind(int nIndex, double dValue);
    void Bind(int nIndex, const void *pData, int nBytes);
    void BindNull(int nIndex);
    /// @}

    /// Runs the statement once and resets it; returns the number of rows it
    /// changed. An execution failure is raised (by the reset) with the
    /// statement ready again; a statement that yields a row raises 100.
    int ExecCommand();
    /// Runs the statement as a query and hands it to the returned cursor; this
    /// object holds no statement afterwards.
    CQDBRecordSet ExecQuery();
    /// Makes the statement ready for another execution; bindings stay.
    void Reset();

private:
    void Finalize();
    CQDBStatement &CopyObject(const CQDBStatement &src);

    sqlite3 *m_pDB;
    mutable sqlite3_stmt *m_pStmt; // mutable: a copy takes the statement from its source
    // Bound text converted to UTF-8; its capacity is reused, so that binding a
    // text allocates nothing per row. Not handed over by a copy.
    std::string m_strUtf8;
};
