/*
 * Runs the store's SQL through SQLite and turns each outcome into a result code, a message and a
 * diagnostics report. Exec and GetTable share one path: refuse a null connection, refuse a second
 * statement where only one may run, make the call under a timer, take over the engine's message,
 * then report a failure. Prepare instead hands the compiled statement to its caller, who reports a
 * failed step through TellStepFailure. The stop box is separate: ShowStop puts it up, for
 * ExecShowingFailure and ReportNoMemory among others.
 */
#include "engine.h"

#include <cstring>
#include <new>

#include "host/text_convert.h"
#include "qdb/host/messagebox.h"

namespace qdb_gridstore {

const qdb_diagnostics::Site kStore{QDBDIAG_GRIDSTORE, "CDBControl"};

namespace {

const char kNoFile[] = "no database file is open";

// The engine's message and extended code for a failure just reported on db.
void TellEngineFailure(sqlite3 *db, int code, const char *message, const char *sql)
{
    // The extended code is read from the connection's latest result, so another engine call on db
    // before this one would replace it.
    qdb_diagnostics::TellError(kStore, code, sqlite3_extended_errcode(db), message, sql);
}

struct EngineTextFreer {
    void operator()(char *text) const { sqlite3_free(text); }
};
using EngineTextPtr = std::unique_ptr<char, EngineTextFreer>;

// The message the engine gave with a failed call, or its text for the code.
CString MessageOf(int code, const char *message) { return CString(message ? message : sqlite3_errstr(code)); }

// Whether the text holds a statement: anything the engine compiles, or
// refuses, beyond blanks, semicolons and comments.
bool HoldsAStatement(sqlite3 *db, const char *text)
{
    sqlite3_stmt *raw = nullptr;
    const int code = sqlite3_prepare_v2(db, text, -1, &raw, nullptr);
    const StatementPtr statement(raw);
    // A refused tail counts as a statement because it may depend on the first one: in "CREATE
    // TABLE t(a); INSERT INTO t VALUES(1)" the table does not exist yet when the tail is compiled.
    return code != SQLITE_OK || statement;
}

} // namespace

int CheckOneStatement(sqlite3 *db, const char *sql, CString &message)
{
    // Statements end at a semicolon: a text without one holds one at most.
    if (!db || !std::strchr(sql, ';'))
        return SQLITE_OK;
    sqlite3_stmt *raw = nullptr;
    const char *rest = nullptr;
    // Compiling runs nothing; it only finds where the first statement ends. "DELETE FROM a; DROP
    // TABLE b" leaves " DROP TABLE b" in rest and is refused, while a semicolon inside a quoted
    // text leaves nothing and passes.
    const int code = sqlite3_prepare_v2(db, sql, -1, &raw, &rest);
    const StatementPtr first(raw);
    // A first statement that the engine refuses is reported when it runs,
    // and nothing after it runs.
    if (code != SQLITE_OK || !rest || !HoldsAStatement(db, rest))
        return SQLITE_OK;
    CString others(rest);
    others.TrimLeft();
    message = "more than one statement: " + others;
    return SQLITE_ERROR;
}

int Exec(sqlite3 *db, const char *sql, sqlite3_callback callback, void *argument, CString &message, Run run)
{
    if (!db) {
        message = sqlite3_errstr(SQLITE_MISUSE);
        qdb_diagnostics::TellRefusal(kStore, SQLITE_MISUSE, kNoFile, sql);
        return SQLITE_MISUSE;
    }
    if (run == Run::oneStatement) {
        const int refused = CheckOneStatement(db, sql, message);
        if (refused != SQLITE_OK) {
            qdb_diagnostics::TellRefusal(kStore, refused, message, sql);
            return refused;
        }
    }
    char *rawMessage = nullptr;
    int code;
    {
        const qdb_diagnostics::StatementTimer timer(kStore, sql);
        code = sqlite3_exec(db, sql, callback, argument, &rawMessage);
    }
    // Owned before the message is copied, so the engine's text is freed even if the copy runs out
    // of memory.
    const EngineTextPtr engineText(rawMessage);
    if (code != SQLITE_OK) {
        message = MessageOf(code, rawMessage);
        TellEngineFailure(db, code, message, sql);
    }
    return code;
}

int GetTable(sqlite3 *db, const char *sql, ResultTable &table, CString &message)
{
    if (!db) {
        message = sqlite3_errstr(SQLITE_MISUSE);
        qdb_diagnostics::TellRefusal(kStore, SQLITE_MISUSE, kNoFile, sql);
        return SQLITE_MISUSE;
    }
    // The old result goes before the statement check, so a refused text leaves the table empty; a
    // null db returns earlier and leaves the old rows.
    sqlite3_free_table(table.m_table);
    table.m_table = nullptr;
    table.m_nRows = table.m_nCols = 0;
    const int refused = CheckOneStatement(db, sql, message);
    if (refused != SQLITE_OK) {
        qdb_diagnostics::TellRefusal(kStore, refused, message, sql);
        return refused;
    }
    char *rawMessage = nullptr;
    int code;
    {
        const qdb_diagnostics::StatementTimer timer(kStore, sql);
        code = sqlite3_get_table(db, sql, &table.m_table, &table.m_nRows, &table.m_nCols, &rawMessage);
    }
    const EngineTextPtr engineText(rawMessage);
    if (code != SQLITE_OK) {
        message = MessageOf(code, rawMessage);
        TellEngineFailure(db, code, message, sql);
    }
    return code;
}

int Prepare(sqlite3 *db, const char *sql, StatementPtr &statement)
{
    if (!db) {
        qdb_diagnostics::TellRefusal(kStore, SQLITE_MISUSE, kNoFile, sql);
        return SQLITE_MISUSE;
    }
    sqlite3_stmt *raw = nullptr;
    const int code = sqlite3_prepare(db, sql, -1, &raw, nullptr);
    // Replaces what the caller held even on failure, when raw is null.
    statement.reset(raw);
    if (code != SQLITE_OK)
        TellEngineFailure(db, code, sqlite3_errmsg(db), sql);
    return code;
}

void TellStepFailure(sqlite3 *db, int code, const char *sql) { TellEngineFailure(db, code, sqlite3_errmsg(db), sql); }

int ExecShowingFailure(sqlite3 *db, const char *sql, Run run)
{
    CString message;
    const int code = Exec(db, sql, nullptr, nullptr, message, run);
    if (code != SQLITE_OK)
        ShowStop(message);
    return code;
}

void ShowStop(const CString &text) { AfxMessageBox(text, MB_OK | MB_ICONSTOP); }

int ReportNoMemory() noexcept
{
    // Building the box's text can fail to allocate too; an exception leaving this noexcept
    // function would end the program.
    try {
        ShowStop(sqlite3_errstr(SQLITE_NOMEM));
    } catch (const std::bad_alloc &) {
    }
    return SQLITE_NOMEM;
}

CString LocalText(const char *utf8) { return CString(qdb_host::Utf8ToAnsi(utf8)); }

} // namespace qdb_gridstore
