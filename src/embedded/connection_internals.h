#pragma once

#include <mutex>

#include "diagnostics/report.h"
#include "host/open_files.h"
#include "qdb/embedded/database.h"
#include "sqlite_support/statement.h"

// What a CQDB holds beside its engine handle. The object is made with its CQDB
// and stays with it for its lifetime; copying a connection moves what it holds
// (TakeFrom). State that a connection gains belongs here, not in the public
// header. Used by the connection's thread, as the connection is, except the
// handle guard. Hidden explicitly: a nested class takes its enclosing class's
// visibility, exported.
struct __attribute__((visibility("hidden"))) CQDB::Internals {
    Internals() = default;
    Internals(const Internals &) = delete;
    Internals &operator=(const Internals &) = delete;

    static Internals &Of(const CQDB &db) { return *db.m_pInternals; }

    // Moves everything source holds into this object, which holds nothing yet.
    // A cached statement that is lent stays with source, which finalizes it
    // when it comes back.
    void TakeFrom(Internals &source) noexcept;

    // Lends the statement the connection keeps compiled for the record
    // binding's look-ups and inserts (see CachedStatementUse), compiled from sql
    // when it holds another text or none. While it is lent, a statement of the
    // use's own is compiled instead (own true). serial says which compile the
    // statement comes from. Raises -1 when the connection is closed, the
    // engine's code when sql does not compile, 0 when it holds no statement.
    // Inline: a walk or a run of adds asks for it once per record, and finds it.
    sqlite3_stmt *LendStatement(CQDB &db, const CString &sql, unsigned int &serial, bool &own)
    {
        if (db.m_bOpen && !m_bLent && m_cachedStatement && m_strCachedSql == sql) {
            m_bLent = true;
            serial = m_nCachedSerial;
            own = false;
            return m_cachedStatement.get();
        }
        return LendCompiled(db, sql, serial, own);
    }
    // Takes back what LendStatement gave; discard: it may no longer serve.
    void ReturnStatement(sqlite3_stmt *stmt, bool own, bool discard) noexcept;
    // Finalizes the cached statement; before the connection closes, and
    // whenever the statement may no longer serve. While it is lent, when it
    // comes back.
    void DropCachedStatement() noexcept;
    // Lets go of what belongs to an engine handle that is closed or moved away.
    void ForgetHandle() noexcept;

    // Sets the engine handle (CQDB::m_pDB) under the handle guard.
    static void PublishHandle(const CQDB &db, sqlite3 *handle) noexcept;

    // The open file, held in the library's registry of open files so that the
    // library refuses to delete it while it is open; holds nothing for an
    // in-memory or temporary database.
    qdb_host::OpenFileHold file;

    // What the engine said when ExecCommand last returned a failure code, so
    // that a caller who raises that code (RaiseCommandFailure) carries it.
    // Written on failures only.
    struct CommandFailure {
        int code = 0;
        int extendedCode = 0;
        CString message;
        CString sql;
    } lastCommandFailure;

    // Installs or removes the engine's profile callback of the connection so
    // that it follows the statement trace setting; called where statements
    // start. Inline: without the trace it is one load and a branch.
    static void FollowStatementTrace(const CQDB &db)
    {
        Internals &internals = Of(db);
        if (qdb_diagnostics::TracingStatements() != internals.m_bTracing)
            internals.SwitchStatementTrace(db.m_pDB);
    }

    // The serial number of the next savepoint a CQDBTransaction opens on the
    // connection, so that the names of nested ones never repeat.
    unsigned int nextSavepoint = 1;

    // Guards the engine handle between Interrupt, the one call meant for
    // another thread, and the owner's changes of the handle (open, close,
    // copy). Held only for the instant of such a change and of the interrupt
    // call itself, never while a statement runs. Stays with its CQDB.
    std::mutex handleGuard;

private:
    sqlite3_stmt *LendCompiled(CQDB &db, const CString &sql, unsigned int &serial, bool &own);
    void SwitchStatementTrace(sqlite3 *db) noexcept;

    bool m_bTracing = false;

    qdb_sqlite::StatementPtr m_cachedStatement;
    CString m_strCachedSql;
    unsigned int m_nCachedSerial = 0;
    bool m_bLent = false;
    bool m_bDropWhenReturned = false;
};

namespace qdb_embedded {

// Holds a mutex while it lives, and never throws: std::mutex::lock may raise
// std::system_error, but try_lock and unlock never do, so the noexcept paths
// that close a connection can take the handle guard. For locks held an instant.
class NoThrowLock {
public:
    explicit NoThrowLock(std::mutex &mutex) noexcept;
    ~NoThrowLock() { m_mutex.unlock(); }
    NoThrowLock(const NoThrowLock &) = delete;
    NoThrowLock &operator=(const NoThrowLock &) = delete;

private:
    std::mutex &m_mutex;
};

} // namespace qdb_embedded
