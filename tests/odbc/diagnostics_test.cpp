// ODBC failures as the diagnostics handler hears of them: the driver's state
// and message, the statement, and never the password; reading them leaves the
// driver manager's records to GetErrorString and the message boxes.
#include <gtest/gtest.h>

#include <string>

#include <qdb/qdb.h>
#include <sql.h>

#include "odbc/drivers.h"
#include "support/diagnostics_recorder.h"

using namespace qdbtest;

// The fixture connects before a test creates its recorder, so the recorder hears only what the
// test itself does.
class OdbcDiagnostics : public OdbcDriverTest {};

TEST_P(OdbcDiagnostics, AFalseExecuteTellsTheDriversStateMessageAndStatement)
{
    const char bad[] = "SELECT * FROM qdb_no_such_table";
    DiagnosticsRecorder recorder;
    CDBRs rs(&m_conn);
    EXPECT_FALSE(rs.Execute(bad));
    const std::vector<Diagnostic> told = recorder.failures();
    // Exactly one report is expected, and the checks below index it, so any other count stops the
    // test.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, QDBDIAG_ERROR);
    EXPECT_EQ(told[0].family, QDBDIAG_ODBC);
    EXPECT_EQ(told[0].operation, "CDBRs::Execute");
    EXPECT_EQ(told[0].code, SQL_ERROR);
    EXPECT_EQ(told[0].state.size(), 5u) << told[0].state;
    EXPECT_FALSE(told[0].message.empty());
    EXPECT_EQ(told[0].sql, bad);
    // The driver manager still holds the record for the error text.
    CString text;
    // If telling the handler had used the record up, this text would have empty fields.
    rs.GetErrorString(text);
    EXPECT_EQ(text.str(), "state : " + told[0].state + "\nmessage : " + told[0].message);

    // Through the connection, named after the connection's member.
    recorder.clear();
    EXPECT_FALSE(m_conn.Execute(bad));
    ASSERT_EQ(recorder.failures().size(), 1u);
    // The failure is told once, under the member the caller used, with no second report from a
    // result set beneath it.
    EXPECT_EQ(recorder.failures()[0].operation, "CDBConn::Execute");
    EXPECT_EQ(recorder.failures()[0].state, told[0].state);
}

TEST_P(OdbcDiagnostics, StatementsAreTracedWhenAsked)
{
    DiagnosticsRecorder recorder;
    // Runs before tracing is switched on and must leave no trace, so the single entry below can
    // only be SELECT 2.
    EXPECT_TRUE(m_conn.Execute("SELECT 1"));
    EXPECT_TRUE(recorder.statements().empty());
    recorder.StatementTrace(true);
    EXPECT_TRUE(m_conn.Execute("SELECT 2"));
    const std::vector<Diagnostic> traced = recorder.statements();
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0].sql, "SELECT 2");
    EXPECT_EQ(traced[0].operation, "CDBConn::Execute");
    EXPECT_GT(traced[0].nanoseconds, 0);
    EXPECT_TRUE(recorder.failures().empty());
}

INSTANTIATE_TEST_SUITE_P(Drivers, OdbcDiagnostics, testing::ValuesIn(OdbcDriverCases()), DriverCaseName);

// Nothing here reaches a driver: each call is turned down for its arguments or for the state of
// its object.
TEST(OdbcRefusals, AreToldWithTheirReason)
{
    PrivateOdbcIni();
    DiagnosticsRecorder recorder;
    CDBConn conn;
    EXPECT_FALSE(conn.Connect(nullptr, "", "", 5));
    EXPECT_FALSE(conn.BeginTrans());
    CDBRs rs(&conn);
    EXPECT_FALSE(rs.Execute("SELECT 1"));
    // The refused Execute left no statement behind, so Fetch has its own reason. A statement that
    // the driver rejects does stay open.
    EXPECT_FALSE(rs.Fetch());
    const std::vector<Diagnostic> told = recorder.failures();
    // The reports come in the order of the calls, so the index of each names the call it belongs
    // to.
    ASSERT_EQ(told.size(), 4u);
    EXPECT_TRUE(Tells(told[0], QDBDIAG_REFUSAL, "CDBConn::Connect", FALSE,
                      "the data-source name, the user name or the password is NULL"));
    EXPECT_TRUE(Tells(told[1], QDBDIAG_REFUSAL, "CDBConn::BeginTrans", FALSE, "the connection is not open"));
    EXPECT_TRUE(Tells(told[2], QDBDIAG_REFUSAL, "CDBRs::Execute", FALSE, "the connection is not open"));
    EXPECT_TRUE(Tells(told[3], QDBDIAG_REFUSAL, "CDBRs::Fetch", FALSE, "the result set holds no statement"));
}
