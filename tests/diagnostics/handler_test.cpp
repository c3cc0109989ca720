// The process's diagnostics handler: installing and removing it, what it may
// not do (throw, call back into the library), and the statement trace.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <qdb/qdb.h>

#include "support/diagnostics_recorder.h"
#include "support/raised.h"
#include "support/test_support.h"

namespace {

using qdbtest::Diagnostic;
using qdbtest::DiagnosticsRecorder;
using qdbtest::Raises;
using qdbtest::TempDir;

// Gives each test a database file of its own with an empty table t. The handler and the trace
// belong to the process, not to db, so TearDown resets both; otherwise one test's settings would
// reach the next.
class HandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.OpenDB(dir.file("h.db").c_str(), true));
        ASSERT_EQ(db.ExecCommand(" CREATE TABLE t(a INTEGER, b TEXT); "), 0);
    }
    void TearDown() override
    {
        QDBSetDiagnosticsHandler(nullptr);
        QDBSetStatementTrace(FALSE);
    }

    // Declared before db and so destroyed after it: the connection goes before its folder does.
    TempDir dir;
    CQDB db;
};

// Handlers are plain functions without a context argument, so they reach the tests through these
// globals. Each test that counts sets g_calls to 0 first.
int g_calls = 0;
CQDB *g_other = nullptr;

void Counting(const QDBDIAGNOSTIC *) { ++g_calls; }
// Counts before it throws, so a test can tell that the handler was reached although its exception
// is dropped.
void ThrowingStandard(const QDBDIAGNOSTIC *)
{
    ++g_calls;
    throw std::runtime_error("from the handler");
}
void ThrowingFramework(const QDBDIAGNOSTIC *)
{
    ++g_calls;
    // Thrown as a pointer to a heap object, the form in which this file catches the library's own
    // exceptions.
    throw new CQDBException(static_cast<unsigned int>(-1), "from the handler", TRUE);
}
void CallingBack(const QDBDIAGNOSTIC *)
{
    ++g_calls;
    // Forbidden, and harmless: this failure is not told again.
    try {
        // Fails on purpose while the first failure is still being told. The exception still
        // arrives here and has to be caught and released.
        g_other->ExecQuery(" SELECT * FROM nowhere; ");
    } catch (CQDBException *e) {
        e->Delete();
    }
}

TEST_F(HandlerTest, SettingReturnsThePreviousHandlerAndNullRemovesIt)
{
    // Expects nullptr, so no handler may be left over from an earlier test.
    EXPECT_EQ(QDBSetDiagnosticsHandler(Counting), nullptr);
    EXPECT_EQ(QDBSetDiagnosticsHandler(ThrowingStandard), Counting);
    EXPECT_EQ(QDBSetDiagnosticsHandler(nullptr), ThrowingStandard);
    g_calls = 0;
    // Without a handler the failure is raised as always, and told to no one.
    EXPECT_TRUE(Raises([&] { db.ExecQuery(" SELECT * FROM nosuch; "); }, 1));
    EXPECT_EQ(g_calls, 0);
}

TEST_F(HandlerTest, WhatTheHandlerThrowsIsDroppedAndTheCallersFailureStands)
{
    for (QDB_DIAGNOSTICS_HANDLER handler : {ThrowingStandard, ThrowingFramework}) {
        QDBSetDiagnosticsHandler(handler);
        g_calls = 0;
        EXPECT_TRUE(Raises([&] { db.ExecQuery(" SELECT * FROM nosuch; "); }, 1));
        CQDB closed;
        // The file does not exist and false forbids making it, so opening fails with a return
        // value, not an exception.
        EXPECT_FALSE(closed.OpenDB(dir.file("absent.db").c_str(), false));
        EXPECT_EQ(closed.ExecCommand(" SELECT 1; "), 1);
        // One call for each failure: the missing table, the absent file, and the command on a
        // database that is not open.
        EXPECT_EQ(g_calls, 3);
    }
}

TEST_F(HandlerTest, AThrowingHandlerInsideTheEnginesCallbackLeavesTheStatementRunning)
{
    QDBSetDiagnosticsHandler(ThrowingFramework);
    QDBSetStatementTrace(TRUE);
    g_calls = 0;
    // The handler throws while the engine is running the statement, yet the insert has to return 0
    // and the next query has to find its row.
    EXPECT_EQ(db.ExecCommand(" INSERT INTO t VALUES(1, 'x'); "), 0);
    EXPECT_EQ(db.ExecScalar(" SELECT count(*) FROM t; "), 1);
    // Two statements ran with the trace on, so at least two calls are due.
    EXPECT_GE(g_calls, 2);
}

TEST_F(HandlerTest, ACallBackIntoTheLibraryIsNotToldAgain)
{
    CQDB other;
    ASSERT_TRUE(other.OpenDB(dir.file("other.db").c_str(), true));
    g_other = &other;
    QDBSetDiagnosticsHandler(CallingBack);
    g_calls = 0;
    EXPECT_TRUE(Raises([&] { db.ExecQuery(" SELECT * FROM nosuch; "); }, 1));
    // Two failures happened, the query on nosuch and the handler's own on nowhere, but only the
    // first was told.
    EXPECT_EQ(g_calls, 1);
    // Cleared before other goes out of scope, so the global does not keep a dangling pointer.
    g_other = nullptr;
}

TEST_F(HandlerTest, StatementTraceIsOffUnlessAskedAndGivesEachTextWithItsDuration)
{
    DiagnosticsRecorder recorder;
    EXPECT_EQ(db.ExecCommand(" INSERT INTO t VALUES(1, 'off'); "), 0);
    EXPECT_TRUE(recorder.statements().empty());

    // Returns the previous setting: FALSE here, and TRUE when the trace is switched off below.
    EXPECT_FALSE(QDBSetStatementTrace(TRUE));
    EXPECT_EQ(db.ExecCommand(" INSERT INTO t VALUES(2, 'on'); "), 0);
    // Long enough for the engine's clock, which counts milliseconds.
    const char slow[] = " WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 300000) "
                        "SELECT count(*) FROM c;";
    EXPECT_EQ(db.ExecScalar(slow), 300000);
    {
        // Read to the end and destroyed within the block, before the insert is compiled, so its
        // entry comes third.
        CQDBRecordSet rs = db.ExecQuery(" SELECT * FROM t ORDER BY a; ");
        while (rs.Fetch()) {}
    }
    CQDBStatement insert = db.CompilePreparedQuery(" INSERT INTO t VALUES(?, ?) ");
    insert.Bind(1, 3);
    insert.Bind(2, CString("secret-looking value"));
    EXPECT_EQ(insert.ExecCommand(), 1);
    EXPECT_TRUE(QDBSetStatementTrace(FALSE));
    EXPECT_EQ(db.ExecCommand(" INSERT INTO t VALUES(4, 'off again'); "), 0);

    const std::vector<Diagnostic> traced = recorder.statements();
    std::vector<std::string> texts;
    for (const Diagnostic &d : traced) {
        texts.push_back(d.sql);
        EXPECT_EQ(d.family, QDBDIAG_EMBEDDED);
        EXPECT_GE(d.nanoseconds, 0) << d.sql;
        EXPECT_EQ(d.code, 0);
    }
    // The statements' texts as the engine keeps them, bound values not expanded.
    EXPECT_EQ(texts, (std::vector<std::string>{" INSERT INTO t VALUES(2, 'on');", slow, " SELECT * FROM t ORDER BY a;",
                                               " INSERT INTO t VALUES(?, ?) "}));
    // Stops the test if the count is wrong, so that traced[1] below is a valid element.
    ASSERT_EQ(traced.size(), 4u);
    // traced[1] is the slow query; 1000000 nanoseconds are one millisecond, the smallest step that
    // clock can show.
    EXPECT_GE(traced[1].nanoseconds, 1000000);
    EXPECT_FALSE(recorder.Mentions("secret-looking value"));
    EXPECT_TRUE(recorder.failures().empty());
}

int g_applicationTraced = 0;
int ApplicationTrace(unsigned, void *, void *, void *)
{
    ++g_applicationTraced;
    return 0;
}

TEST_F(HandlerTest, TheApplicationsOwnTraceOnTheBorrowedHandleStaysWhileTheLibrarysIsOff)
{
    DiagnosticsRecorder recorder;
    sqlite3 *handle = db.GetDBHandle();
    ASSERT_NE(handle, nullptr);
    // SQLITE_TRACE_STMT reports a statement as it starts, so the single insert below gives a count
    // of 1.
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, ApplicationTrace, nullptr);
    g_applicationTraced = 0;
    EXPECT_EQ(db.ExecCommand(" INSERT INTO t VALUES(1, 'x'); "), 0);
    EXPECT_EQ(g_applicationTraced, 1);
    // While the library's trace is on, the library's callback wins.
    QDBSetStatementTrace(TRUE);
    EXPECT_EQ(db.ExecCommand(" INSERT INTO t VALUES(2, 'y'); "), 0);
    // SQLite keeps one trace callback for each connection, so the second insert goes to the
    // library's and this count stays at 1.
    EXPECT_EQ(g_applicationTraced, 1);
    EXPECT_EQ(recorder.statements().size(), 1u);
    QDBSetStatementTrace(FALSE);
}

TEST(BorrowedHandle, IsTheConnectionsWhileItIsOpen)
{
    TempDir dir;
    CQDB db;
    EXPECT_EQ(db.GetDBHandle(), nullptr);
    ASSERT_TRUE(db.OpenDB(dir.file("b.db").c_str(), true));
    sqlite3 *handle = db.GetDBHandle();
    ASSERT_NE(handle, nullptr);
    // The application's own use of the engine, on the library's connection.
    ASSERT_EQ(sqlite3_exec(handle, "CREATE TABLE x(a); INSERT INTO x VALUES(7)", nullptr, nullptr, nullptr), SQLITE_OK);
    // Reads through the library what the engine's own interface wrote, which shows that both use
    // one connection.
    EXPECT_EQ(db.ExecScalar(" SELECT a FROM x; "), 7);
    EXPECT_EQ(sqlite3_db_filename(handle, "main"), dir.file("b.db"));
    // A copy takes the connection, and the handle with it.
    CQDB copy(db);
    EXPECT_EQ(db.GetDBHandle(), nullptr);
    EXPECT_EQ(copy.GetDBHandle(), handle);
    // Closing ends the connection, so the pointer still in handle must not be used from here on.
    copy.CloseDB();
    EXPECT_EQ(copy.GetDBHandle(), nullptr);
}

} // namespace
