#include "odbc/dbms_name.h"

#include "odbc_call.h"
#include "qdb/odbc/connection.h"

namespace qdb_odbc {

namespace {

// CDBConn hands its connection handle to derived classes only; this one
// exists to name that accessor for a connection of any class.
struct ConnectionHandle : CDBConn {
    static SQLHDBC Of(CDBConn &conn) { return (conn.*&ConnectionHandle::GetDbcHandle)(); }
};

} // namespace

CString DbmsName(CDBConn &conn)
{
    SQLHDBC dbc = ConnectionHandle::Of(conn);
    if (!dbc)
        return CString();
    char name[128] = "";
    SQLSMALLINT length = 0;
    if (!Succeeded(Call(SQLGetInfo, dbc, SQL_DBMS_NAME, name, sizeof name, &length)))
        return CString();
    return CString(name);
}

} // namespace qdb_odbc
