#pragma once

#include "host/open_files.h"
#include "qdb/embedded/database.h"
#include "sqlite_support/statement.h"

// What a CQDB holds beside its engine handle. The object is made with its CQDB
// and stays with it for its lifetime; copying a connection moves what it holds
// (TakeFrom). State that a connection gains belongs here, not in the public
// header. Used by the connection's thread, as the connection is. Hidden
// explicitly: a nested class takes its enclosing class's visibility, exported.
struct __attribute__((visibility("hidden"))) CQDB::Internals {
    Internals() = default;
    Internals(const Internals &) = delete;
    Internals &operator=(const Internals &) = delete;

    static Internals &Of(const CQDB &db) { return *db.m_pInternals; }

    // Moves everything source holds into this object, which holds nothing yet.
    void TakeFrom(Internals &source) noexcept;

    // The statement the connection keeps compiled for the record binding's
    // look-ups and inserts (see CachedRowLookup): compiled from sql when it
    // holds another text or none. Raises -1 when the connection is closed, the
    // engine's code when sql does not compile, 0 when it holds no statement.
    // Inline: a walk or a run of adds asks for it once per record, and finds it.
    static sqlite3_stmt *CachedStatement(CQDB &db, const CString &sql)
    {
        Internals &internals = Of(db);
        if (db.m_bOpen && internals.m_cachedStatement && internals.m_strCachedSql == sql)
            return internals.m_cachedStatement.get();
        return CompileCachedStatement(db, sql);
    }
    // Finalizes the cached statement; before the connection closes, and
    // whenever the statement may no longer serve.
    void DropCachedStatement() noexcept;

    // The open file, held in the library's registry of open files so that the
    // library refuses to delete it while it is open; holds nothing for an
    // in-memory or temporary database.
    qdb_host::OpenFileHold file;

private:
    static sqlite3_stmt *CompileCachedStatement(CQDB &db, const CString &sql);

    qdb_sqlite::StatementPtr m_cachedStatement;
    CString m_strCachedSql;
};
