#include "engine.h"

#include "host/text_convert.h"
#include "qdb/host/messagebox.h"

namespace qdb_gridstore {

namespace {

struct EngineTextFreer {
    void operator()(char *text) const { sqlite3_free(text); }
};
using EngineTextPtr = std::unique_ptr<char, EngineTextFreer>;

// The message the engine gave with a failed call, or its text for the code.
CString MessageOf(int code, const char *message) { return CString(message ? message : sqlite3_errstr(code)); }

} // namespace

int Exec(sqlite3 *db, const char *sql, sqlite3_callback callback, void *argument, CString &message)
{
    if (!db) {
        message = sqlite3_errstr(SQLITE_MISUSE);
        return SQLITE_MISUSE;
    }
    char *rawMessage = nullptr;
    const int code = sqlite3_exec(db, sql, callback, argument, &rawMessage);
    const EngineTextPtr engineText(rawMessage);
    if (code != SQLITE_OK)
        message = MessageOf(code, rawMessage);
    return code;
}

int GetTable(sqlite3 *db, const char *sql, ResultTable &table, CString &message)
{
    if (!db) {
        message = sqlite3_errstr(SQLITE_MISUSE);
        return SQLITE_MISUSE;
    }
    sqlite3_free_table(table.m_table);
    table.m_table = nullptr;
    table.m_nRows = table.m_nCols = 0;
    char *rawMessage = nullptr;
    const int code = sqlite3_get_table(db, sql, &table.m_table, &table.m_nRows, &table.m_nCols, &rawMessage);
    const EngineTextPtr engineText(rawMessage);
    if (code != SQLITE_OK)
        message = MessageOf(code, rawMessage);
    return code;
}

int Prepare(sqlite3 *db, const char *sql, StatementPtr &statement)
{
    if (!db)
        return SQLITE_MISUSE;
    sqlite3_stmt *raw = nullptr;
    const int code = sqlite3_prepare(db, sql, -1, &raw, nullptr);
    statement.reset(raw);
    return code;
}

int ExecShowingFailure(sqlite3 *db, const char *sql)
{
    CString message;
    const int code = Exec(db, sql, nullptr, nullptr, message);
    if (code != SQLITE_OK)
        ShowStop(message);
    return code;
}

void ShowStop(const CString &text) { AfxMessageBox(text, MB_OK | MB_ICONSTOP); }

CString LocalText(const char *utf8) { return CString(qdb_host::Utf8ToAnsi(utf8)); }

} // namespace qdb_gridstore
