#pragma once

// Test-side access to the servers and ODBC ini files that
// scripts/test-servers.sh provides (through $QDB_SERVERS_DIR/env.sh), for
// every test that talks ODBC.

#include <string>
#include <vector>

namespace qdbtest {

// How to reach one data source. Empty dsn: the server's settings are missing.
struct OdbcServer {
    std::string name; // "PostgreSQL", "MariaDB", "SQLite"
    std::string dsn;
    std::string user;
    std::string password;
    std::string database;
    std::string host;
    std::string port;

    bool available() const { return !dsn.empty(); }
    // What to tell when it is missing.
    std::string missing() const;
};

// A driver registered for a test process beyond the standard ones.
struct ExtraOdbcDriver {
    std::string name;
    std::string driverPath;
    std::string setupPath;
};

// The test process's own ODBC ini files: copies of the ones env.sh names (or,
// without them, an odbcinst.ini registering the standard drivers), so that
// registrations of parallel test processes never write the same file, plus a
// SQLite data source on a file of the process. Made by PrivateOdbcIni before
// the process's first ODBC call: the driver manager keeps the ini folder it
// saw first, so every test calls PrivateOdbcIni in its set-up, and a test
// binary passes the same extra drivers every time.
class OdbcIniFiles {
public:
    const std::string &folder() const { return m_folder; }
    // ODBCSYSINI's odbcinst.ini and odbc.ini, and the ODBCINI file.
    std::string driversFile() const { return m_folder + "/system/odbcinst.ini"; }
    std::string systemFile() const { return m_folder + "/system/odbc.ini"; }
    std::string userFile() const { return m_folder + "/user/odbc.ini"; }
    const OdbcServer &sqlite() const { return m_sqlite; }

private:
    friend const OdbcIniFiles &PrivateOdbcIni(const std::vector<ExtraOdbcDriver> &);
    std::string m_folder;
    OdbcServer m_sqlite;
};

const OdbcIniFiles &PrivateOdbcIni(const std::vector<ExtraOdbcDriver> &extraDrivers = {});

// The test servers from env.sh (QDB_PG_*, QDB_MARIADB_*).
OdbcServer PostgresServer();
// The PostgreSQL data sources of the ANSI driver with client encoding UHC
// (code page 949) and UTF8 (65001).
OdbcServer PostgresUhcServer();
OdbcServer PostgresUtf8Server();
OdbcServer MariaDbServer();
// The login role "Admin"'s password (QDB_ADMIN_PASSWORD), empty when unset.
std::string AdminPassword();

// A name no other test, process or build tree uses at the same time:
// prefix, process id, a counter and a random part, in lower case.
std::string FreshName(const std::string &prefix);

// The value of key in [section] of an ini file; found is false when absent.
std::string IniValue(const std::string &file, const std::string &section, const std::string &key,
                     bool *found = nullptr);
bool IniHasSection(const std::string &file, const std::string &section);
// Adds key=value at the head of [section] of an ini file; false when the
// section is not there.
bool AddIniValue(const std::string &file, const std::string &section, const std::string &key, const std::string &value);

} // namespace qdbtest

// Skips (or fails under QDB_REQUIRE_SERVERS=1) when the server is missing.
#define QDB_REQUIRE_ODBC_SERVER(server)                                                                                \
    do {                                                                                                               \
        if (!(server).available())                                                                                     \
            QDB_SKIP_OR_FAIL((server).missing());                                                                      \
    } while (0)
