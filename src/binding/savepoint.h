#pragma once

#include "qdb/embedded/database.h"

namespace qdb_binding {

// A savepoint on a connection: the writes made while it is open are kept by
// Release and undone otherwise (on an error or when it goes out of scope).
// Used inside or outside the caller's own transaction. When it is the
// outermost transaction, releasing it commits; a commit refused by the engine
// (a busy database) is rolled back, so nothing stays pending on the connection
// to be lost or committed by surprise later. One thread, like its connection.
class Savepoint {
public:
    // Raises the engine's code when the savepoint cannot be opened.
    Savepoint(CQDB &db, const char *name);
    ~Savepoint();
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;

    // Keeps the writes; raises the engine's code after rolling back when that fails.
    void Release();

private:
    void RollBack() noexcept;

    CQDB &m_db;
    const char *m_name;
    bool m_bOpen;
};

// Runs sql and answers its result code; an exception becomes code 1.
int ExecQuietly(CQDB &db, const CString &sql) noexcept;

} // namespace qdb_binding
