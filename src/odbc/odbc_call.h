#pragma once

#include <sql.h>
#include <sqlext.h>

#include "diagnostics/report.h"
#include "qdb/host/string.h"

// The one call point and the one success test for the ODBC calls of this
// subsystem, and the error text both classes compose (internal).
namespace qdb_odbc {

// Makes one ODBC call and returns its result. Every call of the subsystem goes
// through here, so that tracing the calls or reading their diagnostics has one
// place to go.
template <class Function, class... Arguments> SQLRETURN Call(Function function, Arguments... arguments)
{
    return function(arguments...);
}

// SQL_SUCCESS, SQL_SUCCESS_WITH_INFO and SQL_NO_DATA count as success.
inline bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA; }

// A member of the ODBC classes, where its failures arise.
inline qdb_diagnostics::Site Member(const char *operation) { return {QDBDIAG_ODBC, operation}; }

// The handle whose diagnostic records tell of a call's failure.
struct Reporter {
    SQLSMALLINT type;
    SQLHANDLE handle;
};

// Tells the diagnostics handler that an ODBC call failed with rc: the state,
// native error and message of the reporter's first diagnostic record (read
// with SQLGetDiagRec, which leaves the records for GetErrorString and the
// message boxes), and the SQL text where there is one. Nothing of the
// connection's settings (no password) is ever told.
void TellCallFailure(const qdb_diagnostics::Site &site, SQLRETURN rc, const Reporter &reporter,
                     const char *sql = nullptr) noexcept;

// The success test of a call's result, telling the handler when it failed.
inline bool Checked(SQLRETURN rc, const qdb_diagnostics::Site &site, const Reporter &reporter,
                    const char *sql = nullptr) noexcept
{
    if (Succeeded(rc))
        return true;
    if (qdb_diagnostics::Listening())
        TellCallFailure(site, rc, reporter, sql);
    return false;
}

// Tells the handler that a member refused the call before asking the driver, and answers FALSE.
inline int Refused(const char *operation, const char *reason) noexcept
{
    qdb_diagnostics::TellRefusal(Member(operation), FALSE, reason);
    return FALSE;
}

// "state : %s\nmessage : %s" with the driver manager's next error for the
// given handles (any may be NULL); both parts are empty when there is none.
// Only the driver's own texts appear: nothing of the connection's settings.
// The text is made in a buffer of its own, so that composing and showing it
// needs no memory: an error is still shown when memory has run out.
struct ErrorText {
    char text[SQL_SQLSTATE_SIZE + 512 + 32];
};
void ComposeErrorText(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt, ErrorText &text);
// Copies the text into a CString: TRUE, or FALSE (out unchanged) when there
// is no memory for the copy.
int AssignErrorText(const ErrorText &text, CString &out) noexcept;
// Shows that text in a message box with an OK button and no icon.
void ShowErrorText(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt);

} // namespace qdb_odbc
