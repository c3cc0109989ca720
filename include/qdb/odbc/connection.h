#pragma once

#include "qdb/export.h"
#include "qdb/host/string.h"
#include "qdb/host/types.h"

class CDBRs;

// CDBConn: one connection to an ODBC data source through the driver manager
// (ODBC 3 behaviour).
//
// Ownership: the object owns its environment and connection handles and the
// copies of the data-source name, user name and password that Reconnect uses;
// Disconnect (also run by Connect, Cleanup and the destructor) frees the
// handles, Cleanup frees the copies. The handles are void * here so that this
// header needs no ODBC header; they are the driver manager's SQLHENV and
// SQLHDBC. Not copyable. A connection and every result set on it are used by
// one thread at a time.
//
// Every ODBC call counts as successful for SQL_SUCCESS, SQL_SUCCESS_WITH_INFO
// and SQL_NO_DATA. Failures are reported through the results; the driver
// manager's last error is read with GetErrorString or shown with
// ErrorMessageBox. Only a failed connection shows a message box by itself.
// The password is never part of an error text, a trace or a log.
class QDB_EXPORT CDBConn {
public:
    CDBConn();
    virtual ~CDBConn();
    CDBConn(const CDBConn &) = delete;
    CDBConn &operator=(const CDBConn &) = delete;

    // Keeps copies of the three texts (none may be NULL; user name and
    // password may be empty) and the timeout in seconds, then connects. A
    // connection that is still open is closed first. On failure the object
    // keeps no copies.
    int Connect(const char *szDSN, const char *szUID, const char *szPWD, int nConnTimeout);
    // Registers szDSN for the Access file szMDBPath with creation requested,
    // then connects whatever the registration gave; TRUE only when both succeeded.
    int ConnectByMDB(const char *szMDBPath, const char *szDSN, const char *szUID, const char *szPWD, int nConnTimeout);
    // Disconnects, then connects again with the kept copies and timeout.
    int Reconnect();
    // Closes the connection and frees both handles; the copies stay. Work of
    // a transaction that is still open is rolled back.
    void Disconnect();
    // Disconnects and frees the copies.
    void Cleanup();

    // Runs one statement; rows it returns are discarded.
    int Execute(const char *szSQL);

    // Manual commit until CommitTrans or Rollback, which end the transaction
    // and switch auto-commit back on, also when ending it failed.
    int BeginTrans();
    int CommitTrans();
    int Rollback();

    // "state : %s\nmessage : %s" with the driver manager's last error of this
    // connection (both empty when there is none). Always TRUE.
    int GetErrorString(CString &strError);
    // Shows GetErrorString's text in a message box (OK button, no icon).
    void ErrorMessageBox();
    // Composes GetErrorString's text without showing it anywhere.
    void TraceError();

    int IsConnected();

    // Data-source registration through the ODBC installer, which is loaded on
    // first use; FALSE when it is missing, the driver is not registered, an
    // argument is NULL or the attributes do not fit their buffer. Arguments
    // that would add ini entries of their own are refused, and nothing is
    // written: a line break in any argument, "[", "]" or "=" in the data-source
    // name, and ";" in the name or path of the Access form.
    // A system data source: DSN and Server, then Database, UID and PWD where given.
    static int RegisterDSN(const char *szDSN, const char *szDriver, const char *szServer, const char *szDatabase,
                           const char *szUID, const char *szPWD);
    // A system data source of the "MySQL Driver".
    static int RegisterDSNMySQL(const char *szDSN, const char *szServer, const char *szDatabase, const char *szUID,
                                const char *szPWD);
    // A user data source of the "Microsoft Access Driver (*.mdb)" for the file
    // szPath (its folder is the part before the last "/" or "\"); with bCreate,
    // a second request asks the driver to create the file.
    static int RegisterAccessDSN(const char *szDSN, const char *szPath, int bCreate);

protected:
    // Connects with the kept copies and timeout.
    int Connect();
    void *GetEnvHandle();
    void *GetDbcHandle();

    void *m_hEnv;
    void *m_hConnection;
    char *m_szDSN;
    char *m_szUID;
    char *m_szPWD;
    int m_nConnTimeout;

private:
    // Result sets read both handles directly.
    friend class CDBRs;
};
