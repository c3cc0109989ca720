#pragma once

#include <sqlite3.h>

// Small helpers around the engine's statements, shared by the connection, the
// cursor and the prepared statement.
namespace qdb_embedded {

// Finalizes a statement whose step failed and returns the failure's code. The
// engine reports it again from the finalize; should it not, the step's own
// code stands, so a failure is never taken for success.
inline int FinalizeFailedStep(sqlite3_stmt *stmt, int stepCode)
{
    int rc = sqlite3_finalize(stmt);
    return rc != SQLITE_OK ? rc : stepCode;
}

} // namespace qdb_embedded
