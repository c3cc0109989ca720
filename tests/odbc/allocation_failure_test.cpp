// Every member of the ODBC classes that allocates, run with each of its
// allocations failing in turn, on the SQLite driver's data source: the
// classes report by their results, so nothing may leave them; nothing leaks
// (the sanitizer build checks that).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qdb/qdb.h>

#include "odbc/servers.h"
#include "support/failing_new.h"
#include "support/test_support.h"

namespace {

using qdbtest::Allows;
using qdbtest::ArmedCall;
using qdbtest::MemberCase;
using qdbtest::SweepAll;

// Cases built by OnConnection and OnRow connect outside armed and run just the member under test
// inside it, so the setup's own allocations are not the ones made to fail. SetUp leaves one row in
// the sweep table for the GetValue cases to read by column number.
class OdbcAllocations : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_server = qdbtest::PrivateOdbcIni().sqlite();
        QDB_REQUIRE_ODBC_SERVER(m_server);
        CDBConn conn;
        ASSERT_TRUE(Connect(conn));
        // Clears a table left by an earlier test, which would make the CREATE below fail.
        conn.Execute("DROP TABLE IF EXISTS sweep");
        ASSERT_TRUE(conn.Execute("CREATE TABLE sweep(n INTEGER, d DOUBLE, t TEXT, w TIMESTAMP, b BLOB)"));
        // The text has 33 characters, more than the 15 that libstdc++ keeps inside a std::string,
        // so a std::string copy of it has to allocate.
        ASSERT_TRUE(conn.Execute("INSERT INTO sweep VALUES(7, 2.5, 'a text of more than fifteen bytes', "
                                 "'2010-12-29 10:20:30', x'010203')"));
    }

    // SetUp asserts the result. The cases ignore it, because a connect with a failing allocation
    // may well return FALSE.
    int Connect(CDBConn &conn)
    {
        return conn.Connect(m_server.dsn.c_str(), m_server.user.c_str(), m_server.password.c_str(), 10);
    }

    // A member of a connected connection.
    MemberCase OnConnection(const char *member, std::function<void(CDBConn &)> call)
    {
        // The lambda runs after OnConnection has returned, so it holds its own copy of call. It
        // reaches m_server through this and must not outlive the fixture. Each run connects
        // afresh, so a member that failed halfway leaves nothing for the next run.
        return {member, [this, call](const ArmedCall &armed) {
                    CDBConn conn;
                    Connect(conn);
                    armed([&] { call(conn); });
                }};
    }

    // A member of a result set on the row of the sweep table.
    MemberCase OnRow(const char *member, std::function<void(CDBRs &)> call)
    {
        // The row is fetched before armed, so call starts on a current row. The order of the
        // SELECT list fixes the column numbers the cases use: 1 integer, 2 double, 3 text, 4
        // timestamp, 5 blob. The result set points at conn and is declared after it, so it is
        // destroyed first.
        return {member, [this, call](const ArmedCall &armed) {
                    CDBConn conn;
                    Connect(conn);
                    CDBRs rs(&conn);
                    rs.Execute("SELECT n, d, t, w, b FROM sweep");
                    rs.Fetch();
                    armed([&] { call(rs); });
                }};
    }

    qdbtest::OdbcServer m_server;
    qdbtest::TempDir m_dir;
    // Lives as long as the fixture, since a refused Connect and ErrorMessageBox both raise message
    // boxes during the sweep.
    qdbtest::QuietMessageBoxes m_boxes;
};

TEST_F(OdbcAllocations, ConnectionAndResultSetMembersLetOutNothing)
{
    std::vector<MemberCase> cases = {
        {"CDBConn::Connect",
         [this](const ArmedCall &armed) {
             CDBConn conn;
             // Here connecting is itself the member under test, so it runs inside armed. The
             // connection is destroyed after armed returns, which also exercises the destructor
             // after a half-finished Connect.
             armed([&] { Connect(conn); });
         }},
        {"CDBConn::Connect (refused)",
         [](const ArmedCall &armed) {
             CDBConn conn;
             // No such data source exists, so this takes the path that builds and shows the
             // driver's error text.
             armed([&] { conn.Connect("QdbNoSuchDataSourceAnywhere", "Admin", "a long password text", 10); });
         }},
        OnConnection("CDBConn::Reconnect", [](CDBConn &c) { c.Reconnect(); }),
        OnConnection("CDBConn::Execute", [](CDBConn &c) { c.Execute("UPDATE sweep SET n = n + 1"); }),
        OnConnection("CDBConn::BeginTrans, CommitTrans",
                     [](CDBConn &c) {
                         // CommitTrans is called even when a failed allocation made BeginTrans
                         // return FALSE, so it must also cope with no transaction being open.
                         c.BeginTrans();
                         c.CommitTrans();
                     }),
        OnConnection("CDBConn::BeginTrans, Rollback",
                     [](CDBConn &c) {
                         c.BeginTrans();
                         c.Rollback();
                     }),
        OnConnection("CDBConn::GetErrorString, ErrorMessageBox, TraceError",
                     [](CDBConn &c) {
                         // Fails on purpose, to give the three calls below an error to report.
                         c.Execute("NOT SQL AT ALL");
                         CString error;
                         c.GetErrorString(error);
                         c.ErrorMessageBox();
                         c.TraceError();
                     }),
        OnConnection("CDBConn::Disconnect", [](CDBConn &c) { c.Disconnect(); }),
        OnRow("CDBRs::Execute, Fetch",
              [](CDBRs &rs) {
                  // The result set already holds a fetched row, so this also covers replacing an
                  // open statement. The condition is true for the stored text, which leaves Fetch
                  // a row to find.
                  rs.Execute("SELECT t FROM sweep WHERE t <> 'another text of some length'");
                  rs.Fetch();
              }),
        OnRow("CDBRs::GetValue(int, double, char, float)",
              [](CDBRs &rs) {
                  int n = 0;
                  double d = 0;
                  char c = 0;
                  float f = 0;
                  // The integer 7 is read as int and char, the 2.5 as double and float, so each
                  // column goes through two conversions.
                  rs.GetValue(1, n);
                  rs.GetValue(2, d);
                  rs.GetValue(1, c);
                  rs.GetValue(2, f);
              }),
        OnRow("CDBRs::GetValue(CTime, SYSTEMTIME)",
              [](CDBRs &rs) {
                  CTime time;
                  SYSTEMTIME parts{};
                  rs.GetValue(4, time);
                  rs.GetValue(4, parts);
              }),
        OnRow("CDBRs::GetValue(text)",
              [](CDBRs &rs) {
                  char text[64];
                  CString value;
                  // The 33 characters and their terminator fit in the 64 bytes, so neither read is
                  // cut short.
                  rs.GetValue(3, text, sizeof text);
                  rs.GetValue(3, value, 64);
              }),
        OnRow("CDBRs::GetValue(CLongBinary)",
              [](CDBRs &rs) {
                  CLongBinary binary;
                  rs.GetValue(5, binary);
              }),
        OnRow("CDBRs::WriteBinary",
              [](CDBRs &rs) {
                  // The bytes after the first three are zero; all 100 are bound to the statement's
                  // parameter marker.
                  unsigned char bytes[100] = {1, 2, 3};
                  rs.WriteBinary("UPDATE sweep SET b = ?", bytes, sizeof bytes);
              }),
        OnRow("CDBRs::GetErrorString, ErrorMessageBox, TraceError",
              [](CDBRs &rs) {
                  rs.Execute("NOT SQL AT ALL");
                  CString error;
                  rs.GetErrorString(error);
                  rs.ErrorMessageBox();
                  rs.TraceError();
              }),
        OnRow("CDBRs::Close", [](CDBRs &rs) { rs.Close(); }),
        // Each run registers a data source of a name of its own.
        {"CDBConn::RegisterDSN",
         [this](const ArmedCall &armed) {
             // Built before armed, so the allocations of the name itself are not swept.
             const std::string dsn = qdbtest::FreshName("QdbSweepDsn");
             armed([&] {
                 CDBConn::RegisterDSN(dsn.c_str(), "PostgreSQL Unicode", "127.0.0.1", "a database name", "user",
                                      "a password of some length");
             });
         }},
        {"CDBConn::RegisterDSNMySQL",
         [this](const ArmedCall &armed) {
             const std::string dsn = qdbtest::FreshName("QdbSweepDsn");
             armed([&] {
                 CDBConn::RegisterDSNMySQL(dsn.c_str(), "127.0.0.1", "a database name", "user",
                                           "a password of some length");
             });
         }},
        {"CDBConn::RegisterAccessDSN",
         [this](const ArmedCall &armed) {
             const std::string dsn = qdbtest::FreshName("QdbSweepDsn");
             const std::string path = m_dir.file("an access file of a long name.mdb");
             armed([&] { CDBConn::RegisterAccessDSN(dsn.c_str(), path.c_str(), FALSE); });
         }},
    };
    // Allows::nothing is passed for the whole list, since these classes promise to answer with a
    // result whatever allocation fails.
    SweepAll(cases, Allows::nothing);
}

} // namespace
