#pragma once

#include <sqlite3.h>

#include "qdb/host/string.h"
#include "embedded/raise.h"

// What the connection's own members do with the engine's failures beside
// raising them (embedded/raise.h).
namespace qdb_embedded {

// What the engine says of the failure it just reported on db: its message and
// extended code, read before anything else runs on the connection.
struct EngineReport {
    EngineReport(sqlite3 *db, int code);

    int extendedCode;
    CString message;
};

// Raises code with what the engine said of it, read earlier (before the
// statement or the connection had to be changed).
[[noreturn]] void RaiseReported(const Site &site, int code, const EngineReport &report, const char *sql);

// The engine failed with code on stmt: raised with the statement's connection
// and SQL text. Out of line, so that the checks of the per-row paths stay small.
[[noreturn]] void RaiseStatementError(const Site &site, sqlite3_stmt *stmt, int code);

// Raises -1 "Out of range. (Field Index)" for a column index outside the row.
[[noreturn]] void RaiseFieldIndex(int nIndex, int nFieldCount);

// Raises -1 "Statement object is NULL." for a cursor without a statement.
[[noreturn]] void RaiseNoStatement();

// A failure code that CQDB::ExecCommand returns instead of raising: told to
// the handler, and kept with the connection for RaiseCommandFailure. Returns
// code.
int CommandFailed(CQDB &db, const Site &site, int code, const char *reason, const CString &sql);

} // namespace qdb_embedded
