#pragma once

#include "qdb/host/string.h"

class CDBConn;

// What the driver says of the database system behind a connection (internal).
namespace qdb_odbc {

// The system's name as the driver reports it (SQL_DBMS_NAME: "MariaDB",
// "MySQL", "PostgreSQL", "SQLite", ...); empty when the connection is closed
// or the driver does not say. The driver answers without asking the server.
CString DbmsName(CDBConn &conn);

} // namespace qdb_odbc
