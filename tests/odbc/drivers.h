#pragma once

// The drivers every ODBC test body runs against, with what differs between
// them, and a fixture that connects a CDBConn to the one under test and makes
// tables that drop themselves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <qdb/qdb.h>

#include "odbc/raw_odbc.h"
#include "odbc/servers.h"
#include "support/test_support.h"

namespace qdbtest {

struct OdbcDriverCase {
    const char *name;
    OdbcServer (*server)();
    const char *doubleType;
    const char *timestampType;
    const char *blobType;
    // Whether a foreign key can wait for COMMIT, so that a commit can be made to
    // fail, and the statement that switches foreign keys on (nullptr: none needed).
    bool deferrableForeignKeys;
    const char *enableForeignKeys;
};

// Test listings name the driver instead of dumping the case's bytes.
inline void PrintTo(const OdbcDriverCase &driver, std::ostream *out) { *out << driver.name; }

inline std::vector<OdbcDriverCase> OdbcDriverCases()
{
    return {
        {"PostgreSQL", &PostgresServer, "double precision", "timestamp(3)", "bytea", true, nullptr},
        {"MariaDB", &MariaDbServer, "double", "datetime(3)", "longblob", false, nullptr},
        {"SQLite", [] { return PrivateOdbcIni().sqlite(); }, "double", "timestamp", "blob", true,
         "PRAGMA foreign_keys = ON"},
    };
}

// The first column of the first row through a result set of conn, read as
// text; "<failed>" when any step fails.
inline std::string QueryText(CDBConn &conn, const char *sql)
{
    CDBRs rs(&conn);
    CString value;
    if (!rs.Execute(sql) || !rs.Fetch() || !rs.GetValue(1, value, 256))
        return "<failed>";
    return value.GetString();
}

inline std::string DriverCaseName(const testing::TestParamInfo<OdbcDriverCase> &info) { return info.param.name; }

// Connects m_conn to the driver under test (skipping when its server is
// missing); tables made with NewTable are dropped at the end.
class OdbcDriverTest : public testing::TestWithParam<OdbcDriverCase> {
protected:
    void SetUp() override
    {
        PrivateOdbcIni();
        m_server = GetParam().server();
        QDB_REQUIRE_ODBC_SERVER(m_server);
        MessageBoxRecorder boxes;
        ASSERT_TRUE(m_conn.Connect(m_server.dsn.c_str(), m_server.user.c_str(), m_server.password.c_str(), 10))
            << (boxes.boxes().empty() ? std::string() : boxes.boxes().front().text);
    }

    void TearDown() override
    {
        m_conn.Cleanup();
        if (m_tables.empty())
            return;
        RawOdbc raw(m_server);
        for (const std::string &table : m_tables)
            raw.Exec("DROP TABLE " + table);
    }

    // Creates a table with the given column definitions, where "{table}"
    // stands for its fresh name.
    std::string NewTable(std::string columns)
    {
        const std::string table = FreshName("qdb_odbc");
        for (size_t at; (at = columns.find("{table}")) != std::string::npos;)
            columns.replace(at, 7, table);
        RawOdbc raw(m_server);
        EXPECT_TRUE(raw.Exec("CREATE TABLE " + table + " (" + columns + ")")) << raw.error();
        m_tables.push_back(table);
        return table;
    }

    OdbcServer m_server;
    CDBConn m_conn;
    std::vector<std::string> m_tables;
};

} // namespace qdbtest
