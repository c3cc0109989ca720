#pragma once

#include <string>

#include "qdb/embedded/database.h"
#include "qdb/host/string.h"

struct sqlite3_stmt;

namespace qdb_embedded {

// One use of the statement the connection keeps compiled for the record
// binding's look-ups and inserts, for the length of one look-up or insert.
//
// The connection owns the cached statement, which serves one SQL text at a
// time: it is compiled on first use, replaced when another SQL text is asked
// for (another table, another item set, an insert after a look-up), and
// finalized by Drop and before the connection closes, so it never keeps
// CloseDB from succeeding. It is lent to one use at a time. A use that begins
// while it is lent (an object's Serialize that moves or adds to the table
// loading it) is given a statement of its own, finalized when that use ends,
// and a Drop while it is lent waits until it comes back: the statement in use,
// and the row it holds, stay whole whatever runs in between. Lives on the
// caller's stack.
class CachedStatementUse {
public:
    // Raises -1 when the connection is closed, the engine's code when sql does
    // not compile, 0 when it holds no statement.
    CachedStatementUse(CQDB &db, const CString &sql);
    ~CachedStatementUse();
    CachedStatementUse(const CachedStatementUse &) = delete;
    CachedStatementUse &operator=(const CachedStatementUse &) = delete;

    // Finalizes the connection's cached statement, if it holds one; while it
    // is lent, when it comes back.
    static void Drop(const CQDB &db) noexcept;

    sqlite3_stmt *Statement() const { return m_pStmt; }
    // The statement may no longer serve (its step failed): the next use
    // compiles afresh.
    void Discard() noexcept { m_bDiscard = true; }
    // Changes whenever the statement's result columns may have changed: when it
    // was compiled anew, or when the engine compiled it again because the
    // schema changed (another connection rebuilt the table, say). Costs no query.
    unsigned long long ColumnsStamp() const;

private:
    CQDB &m_db;
    // Both set by the lending, before the statement: which compile the
    // statement comes from, and whether it is this use's own (not the cached one).
    unsigned int m_nSerial;
    bool m_bOwn;
    sqlite3_stmt *m_pStmt;
    bool m_bDiscard = false;
};

// One row looked up by a key (a row id) through the connection's cached
// statement (CachedStatementUse), so that walking a table record by record
// does not compile a statement per record. The look-up resets the statement
// when it ends, so no read transaction outlasts it. The row's getters are the
// cursor's: an index outside the row raises "Out of range. (Field Index)"
// (without a row, every index is outside), text is converted from UTF-8.
class CachedRowLookup {
public:
    // Runs sql, which has one "?" parameter, with key. Raises as CQDB::ExecQuery
    // does: -1 when the connection is closed, the engine's code when the text
    // does not compile or the step fails.
    CachedRowLookup(CQDB &db, const CString &sql, __int64 key);
    ~CachedRowLookup();
    CachedRowLookup(const CachedRowLookup &) = delete;
    CachedRowLookup &operator=(const CachedRowLookup &) = delete;

    // Finalizes the connection's cached statement (CachedStatementUse::Drop).
    static void Drop(const CQDB &db) noexcept { CachedStatementUse::Drop(db); }

    bool HasRow() const { return m_bRow; }
    __int64 GetValueInt64(int nIndex) const;
    double GetValueDouble(int nIndex) const;
    CString GetValueText(int nIndex) const;
    const void *GetValueBlob(int nIndex, int &nSize) const;

    // The result's columns, with or without a row: their number, and the
    // engine's name of each (UTF-8, not converted; "" outside the columns).
    int GetColumnCount() const;
    const char *GetColumnName(int nIndex) const;
    // See CachedStatementUse::ColumnsStamp.
    unsigned long long ColumnsStamp() const { return m_use.ColumnsStamp(); }

private:
    CachedStatementUse m_use;
    bool m_bRow = false;
    int m_nFieldCount = 0; // read once, after the step
};

// One execution of an INSERT through the connection's cached statement
// (CachedStatementUse), so that adding record after record compiles it once.
// Every parameter is bound before Execute; the bindings are cleared when the
// object ends, so a parameter left unbound is NULL, as in a fresh statement.
// The binds are CQDBStatement's own and raise as they do (text is converted
// from the ANSI code page to UTF-8, -1 when that fails; a negative blob byte
// count raises -1); a failed execution raises the engine's code with the
// statement ready again. Lives on the caller's stack.
class CachedInsert {
public:
    // Raises -1 when the connection is closed, the engine's code when sql does not compile.
    CachedInsert(CQDB &db, const CString &sql);
    ~CachedInsert();
    CachedInsert(const CachedInsert &) = delete;
    CachedInsert &operator=(const CachedInsert &) = delete;

    void Bind(int nIndex, __int64 nValue);
    void Bind(int nIndex, double dValue);
    void Bind(int nIndex, const CString &strValue);
    // A null pointer binds NULL.
    void Bind(int nIndex, const void *pData, int nBytes);
    void Execute();

private:
    CachedStatementUse m_use;
    std::string m_strUtf8;
};

} // namespace qdb_embedded
