#pragma once

#include <sql.h>
#include <sqlext.h>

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
