#pragma once

#include "qdb/embedded/database.h"
#include "qdb/host/string.h"

struct sqlite3_stmt;

namespace qdb_embedded {

// One row looked up by a key (a row id) through the statement the connection
// keeps compiled for that purpose, so that walking a table record by record
// does not compile a statement per record.
//
// The connection owns the cached statement: it is compiled on the first
// look-up, replaced when another SQL text is asked for (another table), and
// finalized by Drop and before the connection closes, so it never keeps
// CloseDB from succeeding. A look-up lives on the caller's stack and resets
// the statement when it ends, so no read transaction outlasts it. The row's
// getters behave as the cursor's: an index outside the row raises
// "Out of range. (Field Index)", text is converted from UTF-8.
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
    void CheckFieldIndex(int nIndex) const;

    sqlite3_stmt *m_pStmt;
    bool m_bRow = false;
};

} // namespace qdb_embedded
