#pragma once

#include <sqlite3.h>

#include "qdb/host/string.h"
#include "embedded/raise.h"

// The embedded layer's own raises beside those it offers the layers above
// (embedded/raise.h): the engine's words read at the failing call, the raises
// of the cursors', statements' and binds' failures (out of line, and taking
// no more than the per-row paths hold already), and the failure codes
// ExecCommand returns.
namespace qdb_embedded {

// What the engine says of the failure it just reported on db: its message and
// extended code, read before anything else runs on the connection. The
// message is the engine's own, valid until the next call on db.
struct EngineReport {
    EngineReport(sqlite3 *db, int code);

    int extendedCode;
    const char *message;
};

// The engine failed with code on stmt: raised with the statement's connection
// and SQL text. Out of line, so that the checks of the per-row paths stay small.
[[noreturn]] void RaiseStatementError(const Site &site, sqlite3_stmt *stmt, int code);

// Finalizes a statement whose step failed with stepCode and raises the failure
// (the code the finalize reports, else the step's) with the statement's text.
[[noreturn]] void RaiseFailedStep(const Site &site, sqlite3_stmt *stmt, int stepCode);

// Raises a bind's failure code with the engine's text for it (which is what
// the engine says of a failed bind: an index out of range, a bind in the
// middle of an execution). It takes nothing else, so that a bind costs no
// more than it did before it told anyone.
[[noreturn]] void RaiseBindFailure(int code);

// Raises -1 "Out of range. (Field Index)" for a column index outside the row.
// It takes nothing else, so that the getters' check costs them no more
// instructions than it did before it told anyone.
[[noreturn]] void RaiseFieldIndex(int nIndex);

// Raises -1 "Statement object is NULL." for a cursor without a statement.
[[noreturn]] void RaiseNoStatement();

// A failure code that CQDB::ExecCommand returns instead of raising: told to
// the handler, and kept with the connection for RaiseCommandFailure. Returns
// code.
int CommandFailed(CQDB &db, const Site &site, int code, const char *reason, const CString &sql);

} // namespace qdb_embedded
