#pragma once

// Internal to the grid-table store: its calls into the SQLite engine, each
// checked in one place, and the handles they return, each with one owner.

#include <sqlite3.h>

#include "diagnostics/report.h"
#include "qdb/host/string.h"
#include "sqlite_support/statement.h"

namespace qdb_gridstore {

// A member of the store, where its failures arise; every member that reaches
// the engine opens a scope of its own (qdb_diagnostics::OperationScope), which
// names the failures the helpers below tell.
inline qdb_diagnostics::Site Member(const char *operation) { return {QDBDIAG_GRIDSTORE, operation}; }

// The store's helpers, for failures told outside any member's scope.
extern const qdb_diagnostics::Site kStore;

using qdb_sqlite::StatementPtr;

// A result table of sqlite3_get_table: row 0 is the header, rows 1 to
// RowCount() the values, each ColumnCount() wide.
class ResultTable {
public:
    ResultTable() = default;
    ~ResultTable() { sqlite3_free_table(m_table); }
    ResultTable(const ResultTable &) = delete;
    ResultTable &operator=(const ResultTable &) = delete;

    // Row 0 is the header; an entry may be nullptr (SQL NULL).
    const char *At(int nRow, int nCol) const { return m_table[nRow * m_nCols + nCol]; }
    int RowCount() const { return m_nRows; }
    int ColumnCount() const { return m_nCols; }

private:
    friend int GetTable(sqlite3 *db, const char *sql, ResultTable &table, CString &message);

    char **m_table = nullptr;
    int m_nRows = 0;
    int m_nCols = 0;
};

// How much of a text runs. The store's own statements are one statement
// each, and run as one: table and field names read from a file are placed
// into them, and must not add statements of their own. The caller's SQL
// (RunQueryDirect's text, InsertDBData's values list, the definitions of the
// untyped CreateDBTable) runs whole.
enum class Run { oneStatement, everyStatement };

// SQLITE_OK when sql holds one statement at most (blanks, semicolons and
// comments after it aside); otherwise SQLITE_ERROR, with "more than one
// statement: " and the rest of the text as the message.
int CheckOneStatement(sqlite3 *db, const char *sql, CString &message);

// The engine's calls. Each returns the engine's result code and, on failure,
// its message, which the diagnostics handler is told of too (with the SQL and
// the extended code); each is traced when the statement trace is on. A
// missing connection (nullptr) is refused as the engine refuses misuse:
// SQLITE_MISUSE with its text. GetTable runs one statement.
int Exec(sqlite3 *db, const char *sql, sqlite3_callback callback, void *argument, CString &message,
         Run run = Run::oneStatement);
int GetTable(sqlite3 *db, const char *sql, ResultTable &table, CString &message);
// Compiles the first statement of the text with the engine's original
// interface; an empty text gives 0 and no statement.
int Prepare(sqlite3 *db, const char *sql, StatementPtr &statement);
// Tells the diagnostics handler of a failed step of a statement of sql on db.
void TellStepFailure(sqlite3 *db, int code, const char *sql);

// Exec without a callback that shows a failure's message in the stop box.
int ExecShowingFailure(sqlite3 *db, const char *sql, Run run = Run::oneStatement);

// The stop box every failure of the store is shown in.
void ShowStop(const CString &text);

// For a failed allocation: shows the engine's text for SQLITE_NOMEM in the
// stop box (that needs no memory of its own) and returns SQLITE_NOMEM, so
// that no std::bad_alloc leaves the store.
int ReportNoMemory() noexcept;

// A text of the store, kept as UTF-8 in the source, in the ANSI code page in
// force when it is shown.
CString LocalText(const char *utf8);

} // namespace qdb_gridstore
