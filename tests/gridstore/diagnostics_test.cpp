// The grid store's failures, answered by codes, as the diagnostics handler
// hears of them, and its statements in the trace.
#include "store_fixture.h"
#include "support/diagnostics_recorder.h"

namespace {

using qdbtest::Diagnostic;
using qdbtest::DiagnosticsRecorder;
using qdbtest::Tells;

// Every test starts with the file open, and makes its recorder only after that.
class StoreDiagnostics : public gridtest::StoreTest {
protected:
    void SetUp() override { Open(); }
};

// The failed query gives its code and no box, so the handler is the only place where the engine's
// text and the statement can be found.
TEST_F(StoreDiagnostics, ACodeWithoutAMessageBoxIsTold)
{
    DiagnosticsRecorder recorder;
    // As before: code 1, and nothing shown to the user.
    EXPECT_EQ(m_store.GetDBDataAll(&m_store, "nosuch", 0, CString()), SQLITE_ERROR);
    EXPECT_TRUE(m_boxes.boxes().empty());
    const std::vector<Diagnostic> told = recorder.failures();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(Tells(told[0], QDBDIAG_ERROR, "CDBControl::GetDBDataAll", SQLITE_ERROR, "no such table: nosuch"));
    EXPECT_EQ(told[0].family, QDBDIAG_GRIDSTORE);
    EXPECT_EQ(told[0].sql, "select * from nosuch");
}

// Two kinds of failure that both show a box: one comes from the engine and carries the statement,
// the other is the store's own refusal.
TEST_F(StoreDiagnostics, FailuresShownInTheStopBoxAreToldWithTheirStatement)
{
    DiagnosticsRecorder recorder;
    EXPECT_EQ(m_store.DeleteDBData("people", "nosuch", "Kim"), SQLITE_ERROR);
    CStringArray values;
    // ModifyData compares the number of values with the fields of the last query. The names are
    // static, so the test needs that number to be anything but one.
    values.Add("only one");
    EXPECT_EQ(m_store.ModifyData("people", "name", "Kim", values), SQLITE_RANGE);
    ASSERT_EQ(m_boxes.boxes().size(), 2u);
    const std::vector<Diagnostic> told = recorder.failures();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(Tells(told[0], QDBDIAG_ERROR, "CDBControl::DeleteDBData", SQLITE_ERROR, "no such column: nosuch"));
    EXPECT_EQ(told[0].sql, "delete from people where nosuch = 'Kim'");
    EXPECT_TRUE(Tells(told[1], QDBDIAG_REFUSAL, "CDBControl::ModifyData", SQLITE_RANGE,
                      "the number of values differs from the number of fields of the last query"));
}

// The same query runs twice, first with the trace off and then on. Only the second run and the
// count after it may appear, which makes two records in the order they ran.
TEST_F(StoreDiagnostics, StatementsAreTracedWhenAsked)
{
    DiagnosticsRecorder recorder;
    EXPECT_EQ(m_store.GetDBDataAll(&m_store, "people", 1, "name"), SQLITE_OK);
    EXPECT_TRUE(recorder.statements().empty());
    recorder.StatementTrace(true);
    EXPECT_EQ(m_store.GetDBDataAll(&m_store, "people", 1, "name"), SQLITE_OK);
    EXPECT_EQ(m_store.GetCountData("people"), 4);
    const std::vector<Diagnostic> traced = recorder.statements();
    ASSERT_EQ(traced.size(), 2u);
    EXPECT_EQ(traced[0].sql, "select * from people order by name asc");
    EXPECT_EQ(traced[0].operation, "CDBControl::GetDBDataAll");
    // Only a time above zero is asked for, since the real duration differs from run to run.
    EXPECT_GT(traced[0].nanoseconds, 0);
    EXPECT_EQ(traced[1].sql, "SELECT COUNT(*) FROM people");
    EXPECT_EQ(traced[1].operation, "CDBControl::GetCountData");
}

} // namespace
