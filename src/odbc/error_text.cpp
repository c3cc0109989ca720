#include "odbc/odbc_call.h"

namespace qdb_odbc {

void ComposeErrorText(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt, CString &text)
{
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = "";
    SQLCHAR message[512] = "";
    SQLINTEGER nativeError = 0;
    SQLSMALLINT messageLength = 0;
    // The return code does not matter: with no error to report both texts stay empty.
    SQLError(env, dbc, stmt, state, &nativeError, message, sizeof message, &messageLength);
    state[SQL_SQLSTATE_SIZE] = 0;
    message[sizeof message - 1] = 0;
    text.Format("state : %s\nmessage : %s", reinterpret_cast<const char *>(state),
                reinterpret_cast<const char *>(message));
}

} // namespace qdb_odbc
