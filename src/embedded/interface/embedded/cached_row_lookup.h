#pragma once

#include <string>

#include "qdb/embedded/database.h"
#include "qdb/host/string.h"

struct sqlite3_stmt;

namespace qdb_embedded {

// One row looked up by a key (a row id) through the statement the connection
// keeps compiled for that purpose, so that walking a table record by record
// does not compile a statement per record.
//
// The connection owns the cached statement, which serves these look-ups and
// the record binding's inserts (CachedInsert), one SQL text at a time: it is
// compiled on first use, replaced when another SQL text is asked for (another
// table, another item set, an insert after a look-up), and finalized by Drop
// and before the connection closes, so it never keeps CloseDB from succeeding.
// A look-up lives on the caller's stack and resets the statement when it
// ends, so no read transaction outlasts it. The row's getters are the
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

    // Finalizes the connection's cached statement, if it holds one.
    static void Drop(const CQDB &db) noexcept;

    bool HasRow() const { return m_bRow; }
    __int64 GetValueInt64(int nIndex) const;
    double GetValueDouble(int nIndex) const;
    CString GetValueText(int nIndex) const;
    const void *GetValueBlob(int nIndex, int &nSize) const;

private:
    sqlite3_stmt *m_pStmt;
    bool m_bRow = false;
    int m_nFieldCount = 0; // read once, after the step
};

// One execution of an INSERT through the connection's cached statement (see
// CachedRowLookup), so that adding record after record compiles it once.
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
    sqlite3_stmt *m_pStmt;
    std::string m_strUtf8;
};

} // namespace qdb_embedded
