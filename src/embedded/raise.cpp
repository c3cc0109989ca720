/*
 * Raises failures by telling the diagnostics handler first and throwing second, so a failure is
 * told even if building its exception runs out of memory. For ExecCommand's failures the two are
 * split: CommandFailed tells and keeps the details with the connection, and RaiseCommandFailure
 * later throws from that record. Engine failures pass through EngineReport, which must read the
 * connection before another call changes its last error.
 */
#include "embedded/raise.h"

#include <cstdio>
#include <new>

#include "connection_internals.h"
#include "engine.h"
#include "failure.h"
#include "qdb/embedded/exception.h"

namespace qdb_embedded {

namespace {

// Throws a new exception; without memory for it, the one RaiseNoMemory throws.
[[noreturn]] void Throw(int code, const char *message, int extendedCode, const char *detail, const char *sql)
{
    CQDBException *e = nullptr;
    // Filling the exception's strings can run out of memory as well as allocating the object; both
    // end in RaiseNoMemory.
    try {
        e = new CQDBException(static_cast<unsigned int>(code), message, TRUE, extendedCode, detail, sql);
    } catch (const std::bad_alloc &) {
        RaiseNoMemory();
    }
    throw e;
}

} // namespace

EngineReport::EngineReport(sqlite3 *db, int code)
    : extendedCode(code), message(db ? sqlite3_errmsg(db) : sqlite3_errstr(code))
{
    // The connection's last error belongs to this failure only when its
    // primary code is this one (a code the library passes on from elsewhere,
    // or a connection that is gone, keeps the engine's text for the code).
    const int extended = db ? sqlite3_extended_errcode(db) : code;
    // The low byte of an extended code is its primary code: 2067 & 0xff is 19, so failure 19 keeps
    // 2067 and the connection's message. A code of -1 can never match and gets the general text.
    if ((extended & 0xff) == code)
        extendedCode = extended;
    else
        message = sqlite3_errstr(code);
}

void RaiseRefusal(const Site &site, int code, const char *message, const char *reason, const char *sql)
{
    qdb_diagnostics::TellRefusal(site, code, reason, sql);
    Throw(code, message, 0, reason, sql);
}

void RaiseEngineError(const Site &site, sqlite3 *db, int code, const char *sql)
{
    const EngineReport report(db, code);
    qdb_diagnostics::TellError(site, code, report.extendedCode, report.message, sql);
    Throw(code, nullptr, report.extendedCode, report.message, sql);
}

// Does not finalize the statement, which must still be alive here because its SQL text is read in
// place.
void RaiseStatementError(const Site &site, sqlite3_stmt *stmt, int code)
{
    RaiseEngineError(site, sqlite3_db_handle(stmt), code, sqlite3_sql(stmt));
}

void RaiseFailedStep(const Site &site, sqlite3_stmt *stmt, int stepCode)
{
    // The connection and the SQL are taken before the finalize, which destroys the statement and
    // the text sqlite3_sql points to.
    sqlite3 *db = sqlite3_db_handle(stmt);
    CString sql;
    try {
        sql = sqlite3_sql(stmt);
    } catch (const std::bad_alloc &) {
        // The statement is finalized on this path too, so that it does not stay open when the copy
        // of its SQL fails.
        FinalizeFailedStep(stmt, stepCode);
        RaiseNoMemory();
    }
    RaiseEngineError(site, db, FinalizeFailedStep(stmt, stepCode), sql);
}

void RaiseBindFailure(int code) { RaiseEngineError({QDBDIAG_EMBEDDED, "CQDBStatement::Bind"}, nullptr, code, nullptr); }

void RaiseFieldIndex(int nIndex)
{
    char reason[64];
    // The longest index, -2147483648, makes 55 characters, so the buffer holds the text and its
    // terminator.
    std::snprintf(reason, sizeof reason, "column %d is outside the current row's columns", nIndex);
    RaiseRefusal({QDBDIAG_EMBEDDED, "CQDBRecordSet column read"}, -1, "Out of range. (Field Index)", reason);
}

void RaiseNoStatement()
{
    RaiseRefusal({QDBDIAG_EMBEDDED, "CQDBRecordSet statement check"}, -1, "Statement object is NULL.",
                 "the cursor holds no statement");
}

void RaiseCommandFailure(CQDB &db, int code)
{
    const CQDB::Internals::CommandFailure &failure = CQDB::Internals::Of(db).lastCommandFailure;
    // A different code means the record is not of this failure, so its texts are left out and the
    // code is thrown alone.
    if (failure.code == code)
        Throw(code, nullptr, failure.extendedCode, failure.message, failure.sql);
    Throw(code, nullptr, 0, nullptr, nullptr);
}

int CommandFailed(CQDB &db, const Site &site, int code, const char *reason, const CString &sql)
{
    const EngineReport report(db.GetDBHandle(), code);
    const char *message = reason != nullptr ? reason : report.message;
    if (reason != nullptr)
        qdb_diagnostics::TellRefusal(site, code, reason, sql);
    else
        qdb_diagnostics::TellError(site, code, report.extendedCode, message, sql);
    // Kept for a raise of the code; without memory for the texts, a raise
    // carries the code alone.
    CQDB::Internals::CommandFailure &failure = CQDB::Internals::Of(db).lastCommandFailure;
    // Cleared first and set last: if a copy fails halfway, the record may mix new SQL with an old
    // message, but its 0 matches no failure code, so RaiseCommandFailure passes it over.
    failure.code = 0;
    try {
        failure.sql = sql;
        failure.message = message;
        failure.extendedCode = reason != nullptr ? 0 : report.extendedCode;
        failure.code = code;
    } catch (const std::bad_alloc &) {
    }
    return code;
}

} // namespace qdb_embedded
