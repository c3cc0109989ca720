#include "export_target.h"

#include <string>

#include <sqlite3.h>

#include "engine.h"
#include "engine_path.h"
#include "host/replacement_file.h"
#include "qdb/host/files.h"
#include "sqlite_support/statement.h"

namespace qdb_embedded {

namespace {

const char *const kCompanions[] = {"-journal", "-wal", "-shm"};

// Runs one statement; gives its result code and the text of its first value.
int Run(sqlite3 *db, const char *sql, std::string *value = nullptr)
{
    sqlite3_stmt *compiled = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &compiled, nullptr);
    qdb_sqlite::StatementPtr stmt(compiled);
    if (rc != SQLITE_OK)
        return rc;
    const int step = sqlite3_step(stmt.get());
    if (step == SQLITE_ROW && value != nullptr) {
        const unsigned char *text = sqlite3_column_text(stmt.get(), 0);
        *value = text ? reinterpret_cast<const char *>(text) : "";
    }
    if (step == SQLITE_ROW || step == SQLITE_DONE)
        return sqlite3_finalize(stmt.release());
    return FinalizeFailedStep(stmt.release(), step);
}

// The engine's answers for a file that is no database it can read.
bool IsNoDatabase(int rc) { return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT; }

} // namespace

ExportTargetHold::~ExportTargetHold()
{
    // Closing ends the transaction; it wrote nothing, so no journal is touched.
    sqlite3_close(m_pDB);
}

bool ExportTargetHold::Take(const CString &path)
{
    CFileFind find;
    if (!find.FindFile(path))
        return true;
    if (find.IsDirectory())
        return false;
    const int opened = sqlite3_open_v2(EnginePath(path).GetString(), &m_pDB, SQLITE_OPEN_READWRITE, nullptr);
    if (opened != SQLITE_OK)
        return false;
    // Another connection's transaction means a refusal now, not a wait.
    sqlite3_busy_timeout(m_pDB, 0);
    int rc = Run(m_pDB, "BEGIN EXCLUSIVE");
    if (rc == SQLITE_OK) {
        // Only now, the file read, does the engine know whether it is in WAL
        // mode. There the exclusive transaction keeps out writers only; leaving
        // WAL mode needs every other connection closed.
        std::string mode;
        if (Run(m_pDB, "PRAGMA journal_mode", &mode) != SQLITE_OK)
            return false;
        if (mode == "wal") {
            if (Run(m_pDB, "ROLLBACK") != SQLITE_OK || Run(m_pDB, "PRAGMA journal_mode=DELETE", &mode) != SQLITE_OK ||
                mode != "delete" || Run(m_pDB, "BEGIN EXCLUSIVE") != SQLITE_OK)
                return false;
        }
    } else if (!IsNoDatabase(rc)) {
        return false;
    }
    for (const char *companion : kCompanions) {
        if (!qdb_host::RemoveIfPresent(path + companion))
            return false;
    }
    return true;
}

} // namespace qdb_embedded
