#pragma once

// The one place where the embedded-database layer (and the layers built on it)
// raise CQDBException: created with new, auto-delete on, thrown by pointer.

namespace qdb_embedded {

// Code -1 is the library's own check; any other code is an engine result code.
// A NULL message leaves the text to the code's table row.
[[noreturn]] void RaiseQDB(int code, const char *message = nullptr);

// Raises code 7 (SQLITE_NOMEM, "Memory allocation failed.") for an
// allocation that failed, so that no std::bad_alloc leaves the classes that
// raise CQDBException. Needs no memory of its own to do so.
[[noreturn]] void RaiseNoMemory();

// Raises the engine's result code unless it is SQLITE_OK.
inline void CheckEngine(int rc)
{
    if (rc != 0)
        RaiseQDB(rc);
}

} // namespace qdb_embedded
