#include "embedded/raise.h"

#include "connection_internals.h"
#include "engine.h"
#include "failure.h"
#include "qdb/embedded/exception.h"

namespace qdb_embedded {

EngineReport::EngineReport(sqlite3 *db, int code)
    : extendedCode(code), message(db ? sqlite3_errmsg(db) : sqlite3_errstr(code))
{
    // The connection's last error belongs to this failure only when its
    // primary code is this one (a code the library passes on from elsewhere,
    // or a connection that is gone, keeps the engine's text for the code).
    const int extended = db ? sqlite3_extended_errcode(db) : code;
    if ((extended & 0xff) == code)
        extendedCode = extended;
    else
        message = sqlite3_errstr(code);
}

void RaiseRefusal(const Site &site, int code, const char *message, const char *reason, const char *sql)
{
    qdb_diagnostics::TellRefusal(site, code, reason, sql);
    throw new CQDBException(static_cast<unsigned int>(code), message, TRUE, 0, reason, sql);
}

void RaiseReported(const Site &site, int code, const EngineReport &report, const char *sql)
{
    qdb_diagnostics::TellError(site, code, report.extendedCode, report.message, sql);
    throw new CQDBException(static_cast<unsigned int>(code), nullptr, TRUE, report.extendedCode, report.message, sql);
}

void RaiseEngineError(const Site &site, sqlite3 *db, int code, const char *sql)
{
    RaiseReported(site, code, EngineReport(db, code), sql);
}

void RaiseStatementError(const Site &site, sqlite3_stmt *stmt, int code)
{
    RaiseEngineError(site, sqlite3_db_handle(stmt), code, sqlite3_sql(stmt));
}

void RaiseFailedStep(const Site &site, sqlite3_stmt *stmt, int stepCode)
{
    sqlite3 *db = sqlite3_db_handle(stmt);
    const CString sql(sqlite3_sql(stmt));
    RaiseEngineError(site, db, FinalizeFailedStep(stmt, stepCode), sql);
}

void RaiseBindFailure(int code) { RaiseEngineError({QDBDIAG_EMBEDDED, "CQDBStatement::Bind"}, nullptr, code, nullptr); }

void RaiseFieldIndex(int nIndex)
{
    CString reason;
    reason.Format("column %d is outside the current row's columns", nIndex);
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
    if (failure.code == code)
        throw new CQDBException(static_cast<unsigned int>(code), nullptr, TRUE, failure.extendedCode, failure.message,
                                failure.sql);
    throw new CQDBException(static_cast<unsigned int>(code), nullptr, TRUE, 0, nullptr, nullptr);
}

int CommandFailed(CQDB &db, const Site &site, int code, const char *reason, const CString &sql)
{
    CQDB::Internals::CommandFailure &failure = CQDB::Internals::Of(db).lastCommandFailure;
    failure.code = code;
    failure.sql = sql;
    if (reason != nullptr) {
        failure.extendedCode = 0;
        failure.message = reason;
        qdb_diagnostics::TellRefusal(site, code, reason, sql);
    } else {
        const EngineReport report(db.GetDBHandle(), code);
        failure.extendedCode = report.extendedCode;
        failure.message = report.message;
        qdb_diagnostics::TellError(site, code, report.extendedCode, report.message, sql);
    }
    return code;
}

} // namespace qdb_embedded
