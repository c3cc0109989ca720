#pragma once

#include "qdb/export.h"
#include "qdb/host/string.h"
#include "qdb/host/types.h"

class CDBRs;

/// @file
/// CDBConn, a connection to an ODBC data source, and data-source registration.

/// CDBConn: one connection to an ODBC data source through the driver manager
/// (ODBC 3 behaviour).
///
/// Ownership: the object owns its environment and connection handles and the
/// copies of the data-source name, user name and password that Reconnect uses;
/// Disconnect (also run by Connect, Cleanup and the destructor) frees the
/// handles, Cleanup frees the copies. The handles are void * here so that this
/// header needs no ODBC header; they are the driver manager's SQLHENV and
/// SQLHDBC. Not copyable. A connection and every result set on it are used by
/// one thread at a time.
///
/// Every ODBC call counts as successful for SQL_SUCCESS, SQL_SUCCESS_WITH_INFO
/// and SQL_NO_DATA. Failures are reported through the results (int TRUE or
/// FALSE); nothing raises. The driver manager's last error is read with
/// GetErrorString or shown with ErrorMessageBox. Only a failed connection shows
/// a message box by itself. The password is never part of an error text, a
/// trace or a log.
///
/// Text passes to and from the driver unconverted, in the ANSI code page: the
/// data source must declare that encoding to the server (for PostgreSQL the
/// ANSI driver with the client encoding UHC for 949 or UTF8 for 65001).
class QDB_EXPORT CDBConn {
public:
    /// Not connected, no copies kept.
    CDBConn();
    /// Disconnects and frees the copies (Cleanup).
    virtual ~CDBConn();
    /// @{
    /// Not copyable.
    CDBConn(const CDBConn &) = delete;
    CDBConn &operator=(const CDBConn &) = delete;
    /// @}

    /// Keeps copies of the three texts (none may be NULL; user name and
    /// password may be empty) and the timeout in seconds, then connects. A
    /// connection that is still open is closed first. On failure the object
    /// keeps no copies, and the message box shows the driver's state and
    /// message. TRUE when connected.
    int Connect(const char *szDSN, const char *szUID, const char *szPWD, int nConnTimeout);
    /// Registers szDSN for the Access file szMDBPath with creation requested,
    /// then connects whatever the registration gave; TRUE only when both
    /// succeeded. On Linux no driver can create a Jet file, so a registration
    /// that asks for one fails and this answers FALSE.
    int ConnectByMDB(const char *szMDBPath, const char *szDSN, const char *szUID, const char *szPWD, int nConnTimeout);
    /// Disconnects, then connects again with the kept copies and timeout.
    int Reconnect();
    /// Closes the connection and frees both handles; the copies stay. Work of
    /// a transaction that is still open is rolled back.
    void Disconnect();
    /// Disconnects and frees the copies.
    void Cleanup();

    /// Runs one statement on a statement handle of its own, freed before it
    /// returns; rows it returns are discarded. TRUE when the driver ran it.
    int Execute(const char *szSQL);

    /// Manual commit until CommitTrans or Rollback, which end the transaction
    /// and switch auto-commit back on, also when ending it failed (a failed
    /// COMMIT is rolled back first, so nothing stays pending). Each answers
    /// TRUE when the driver did what it was asked.
    /// @{
    int BeginTrans();
    int CommitTrans();
    int Rollback();
    /// @}

    /// `"state : %s\nmessage : %s"` with the driver manager's last error of this
    /// connection (both empty when there is none). Always TRUE.
    int GetErrorString(CString &strError);
    /// Shows GetErrorString's text in a message box (OK button, no icon).
    void ErrorMessageBox();
    /// Composes GetErrorString's text without showing it anywhere.
    void TraceError();

    /// TRUE while the object holds a connection handle.
    int IsConnected();

    /// A system data source: DSN and Server, then Database, UID and PWD where given.
    ///
    /// Data-source registration through the ODBC installer, which is loaded on
    /// first use; FALSE when it is missing, the driver is not registered, an
    /// argument is NULL or the attributes do not fit their buffer. Arguments
    /// that would add ini entries of their own are refused, and nothing is
    /// written: a line break in any argument, "[", "]" or "=" in the data-source
    /// name, and ";" in the name or path of the Access form.
    ///
    /// On Linux the drivers have no setup dialog of their own: for a driver
    /// registered in odbcinst.ini without one, the data source is written into
    /// odbc.ini directly (the system one, in /etc or the folder ODBCSYSINI
    /// names; the user's ~/.odbc.ini, or the file ODBCINI names), with the keys
    /// the well-known Linux drivers read as well; the password is not written
    /// there, where it would sit in clear, so a connection passes it itself.
    /// Writing the system file needs the rights to it.
    static int RegisterDSN(const char *szDSN, const char *szDriver, const char *szServer, const char *szDatabase,
                           const char *szUID, const char *szPWD);
    /// A system data source of the "MySQL Driver".
    static int RegisterDSNMySQL(const char *szDSN, const char *szServer, const char *szDatabase, const char *szUID,
                                const char *szPWD);
    /// A user data source of the "Microsoft Access Driver (*.mdb)" for the file
    /// szPath (its folder is the part before the last `/` or `\`); with bCreate,
    /// a second request asks the driver to create the file.
    static int RegisterAccessDSN(const char *szDSN, const char *szPath, int bCreate);

protected:
    /// Connects with the kept copies and timeout.
    int Connect();
    /// The environment handle (SQLHENV), or NULL.
    void *GetEnvHandle();
    /// The connection handle (SQLHDBC), or NULL.
    void *GetDbcHandle();

    void *m_hEnv;        ///< the environment handle (SQLHENV), or NULL
    void *m_hConnection; ///< the connection handle (SQLHDBC), or NULL
    char *m_szDSN;       ///< the kept data-source name, or NULL
    char *m_szUID;       ///< the kept user name, or NULL
    char *m_szPWD;       ///< the kept password, or NULL
    int m_nConnTimeout;  ///< the kept timeout, in seconds

private:
    // Result sets read both handles directly.
    friend class CDBRs;
};
