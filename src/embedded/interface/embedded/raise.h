#pragma once

#include "diagnostics/report.h"

struct sqlite3;
class CQDB;

// The one place where the embedded-database layer (and the layers built on it)
// raise CQDBException: created with new, auto-delete on, thrown by pointer.
// Each raise carries what the library knows of the failure (the engine's
// message and extended code read at the failing call, the SQL, or the
// library's reason) and tells the diagnostics handler of it, once: a raise of
// a failure already told (RaiseCommandFailure) tells nothing more.

namespace qdb_embedded {

using qdb_diagnostics::Site;

// A check of the library's own failed: code (-1, or 0 for a text without a
// statement), the message given at construction (NULL leaves the text to the
// code's table row), the reason, and the SQL concerned, if any.
[[noreturn]] void RaiseRefusal(const Site &site, int code, const char *message, const char *reason,
                               const char *sql = nullptr);

// Raises code 7 (SQLITE_NOMEM, "Memory allocation failed.") for an
// allocation that failed, so that no std::bad_alloc leaves the classes that
// raise CQDBException. Needs no memory of its own to do so, and tells the
// diagnostics handler of it, which needs none either.
[[noreturn]] void RaiseNoMemory();

// The engine failed with code on connection db (which may be NULL): its message
// and extended code are read from db now, before anything else runs on it.
[[noreturn]] void RaiseEngineError(const Site &site, sqlite3 *db, int code, const char *sql);

// Raises the engine's code unless it is SQLITE_OK.
inline void CheckEngine(const Site &site, sqlite3 *db, int rc, const char *sql = nullptr)
{
    if (rc != 0)
        RaiseEngineError(site, db, rc, sql);
}

// Raises code, which CQDB::ExecCommand has just returned as a failure on db,
// with what the engine said then and the SQL (told to the handler already).
[[noreturn]] void RaiseCommandFailure(CQDB &db, int code);

// Raises a failure code that CQDB::ExecCommand has just returned.
inline void CheckCommand(CQDB &db, int rc)
{
    if (rc != 0)
        RaiseCommandFailure(db, rc);
}

} // namespace qdb_embedded
