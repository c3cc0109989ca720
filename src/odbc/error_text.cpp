/*
 * Turns ODBC diagnostics into text by two routes. Callers and message boxes get theirs through
 * SQLError, which uses up the record it reads; the diagnostics handler gets its report through
 * SQLGetDiagRec, so reporting a failure first still leaves the error to be shown afterwards.
 */
#include "odbc_call.h"

#include <cstdio>
#include <new>

#include "qdb/host/messagebox.h"

namespace qdb_odbc {

void ComposeErrorText(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt, ErrorText &text)
{
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = "";
    SQLCHAR message[512] = "";
    SQLINTEGER nativeError = 0;
    SQLSMALLINT messageLength = 0;
    const SQLRETURN rc = Call(SQLError, env, dbc, stmt, state, &nativeError, message, sizeof message, &messageLength);
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
        // snprintf reads both buffers as zero-terminated strings, so the last byte is set whatever
        // the driver wrote.
        state[SQL_SQLSTATE_SIZE] = 0;
        message[sizeof message - 1] = 0;
    } else {
        // With nothing to report the driver manager still writes "00000": both parts stay empty.
        state[0] = 0;
        message[0] = 0;
    }
    // Nothing is cut: at most 8 + 5 + 11 + 511 characters and the terminator make 536 bytes, and
    // the buffer holds 549.
    std::snprintf(text.text, sizeof text.text, "state : %s\nmessage : %s", reinterpret_cast<const char *>(state),
                  reinterpret_cast<const char *>(message));
}

int AssignErrorText(const ErrorText &text, CString &out) noexcept
{
    // An exception leaving a noexcept function would end the program, so a failed allocation
    // becomes FALSE.
    try {
        out = text.text;
        return TRUE;
    } catch (const std::bad_alloc &) {
        return FALSE;
    }
}

void TellCallFailure(const qdb_diagnostics::Site &site, SQLRETURN rc, const Reporter &reporter,
                     const char *sql) noexcept
{
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = "";
    SQLCHAR message[SQL_MAX_MESSAGE_LENGTH] = "";
    SQLINTEGER nativeError = 0;
    SQLSMALLINT messageLength = 0;
    // A null handle, as when allocating the environment failed, has no records to read; the
    // handler is still told rc, with empty texts.
    if (reporter.handle == nullptr ||
        !Succeeded(Call(SQLGetDiagRec, reporter.type, reporter.handle, static_cast<SQLSMALLINT>(1), state, &nativeError,
                        message, static_cast<SQLSMALLINT>(sizeof message), &messageLength))) {
        state[0] = 0;
        message[0] = 0;
    }
    state[SQL_SQLSTATE_SIZE] = 0;
    message[sizeof message - 1] = 0;
    qdb_diagnostics::TellError(site, rc, static_cast<int>(nativeError), reinterpret_cast<const char *>(message), sql,
                               reinterpret_cast<const char *>(state));
}

void ShowErrorText(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt)
{
    ErrorText text;
    ComposeErrorText(env, dbc, stmt, text);
    AfxMessageBox(text.text, MB_OK);
}

} // namespace qdb_odbc
