// What a CQDBException carries beside its code, and what the diagnostics
// handler is told, on real failures of the embedded engine: a missing table, a
// constraint, a file held busy by a second connection, an interrupted
// statement, names in code page 949, and the library's own refusals.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <qdb/qdb.h>

#include "support/diagnostics_recorder.h"
#include "support/raised.h"
#include "support/raw_db.h"
#include "support/test_support.h"

namespace {

using qdbtest::Diagnostic;
using qdbtest::DiagnosticsRecorder;
using qdbtest::RawDb;
using qdbtest::Tells;
using qdbtest::TempDir;

// What a raised CQDBException carried, copied before it was released.
struct Carried {
    bool raised = false;
    int code = 0;
    int extendedCode = 0;
    std::string message; // construction message
    std::string detail;
    std::string sql;
    std::string tableText; // what GetErrorMessage gives
};

template <class Work> Carried Carries(Work &&work)
{
    Carried carried;
    try {
        work();
    } catch (CQDBException *e) {
        carried.raised = true;
        carried.code = e->GetLastErrorCode();
        carried.extendedCode = e->GetExtendedErrorCode();
        carried.message = e->m_strErrorMessage.GetString();
        carried.detail = e->GetErrorDetail().GetString();
        carried.sql = e->GetErrorSql().GetString();
        char text[256] = "";
        e->GetErrorMessage(text, sizeof text);
        carried.tableText = text;
        e->Delete();
    }
    return carried;
}

class EmbeddedDiagnostics : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file("d.db");
        RawDb raw(path);
        ASSERT_EQ(raw.Exec("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT UNIQUE); INSERT INTO t VALUES(1,'one')"),
                  SQLITE_OK);
        ASSERT_TRUE(db.OpenDB(path.c_str(), false));
    }

    // The one failure told since the last clear; fails the test otherwise.
    Diagnostic OnlyFailure() const
    {
        const std::vector<Diagnostic> told = recorder.failures();
        EXPECT_EQ(told.size(), 1u);
        return told.empty() ? Diagnostic{} : told.front();
    }

    TempDir dir;
    std::string path;
    CQDB db;
    DiagnosticsRecorder recorder;
};

TEST_F(EmbeddedDiagnostics, MissingTableCarriesTheEnginesTextAndTheSql)
{
    const char sql[] = " SELECT * FROM nosuch; ";
    const Carried carried = Carries([&] { db.ExecQuery(sql); });
    ASSERT_TRUE(carried.raised);
    // The code, the construction message and the table text stay as they were.
    EXPECT_EQ(carried.code, 1);
    EXPECT_EQ(carried.message, "");
    EXPECT_EQ(carried.tableText, "Query error. (or missing database)");
    EXPECT_EQ(carried.extendedCode, 1);
    EXPECT_EQ(carried.detail, "no such table: nosuch");
    EXPECT_EQ(carried.sql, sql);

    const Diagnostic told = OnlyFailure();
    EXPECT_TRUE(Tells(told, QDBDIAG_ERROR, "CQDB::ExecQuery", 1, "no such table: nosuch"));
    EXPECT_EQ(told.family, QDBDIAG_EMBEDDED);
    EXPECT_EQ(told.sql, sql);
    EXPECT_EQ(told.state, "");
}

TEST_F(EmbeddedDiagnostics, ConstraintGivesTheExtendedCodeWithoutChangingThePrimaryOne)
{
    // A returned code: told to the handler, nothing raised.
    const char insert[] = " INSERT INTO t(name) VALUES('one'); ";
    EXPECT_EQ(db.ExecCommand(insert), SQLITE_CONSTRAINT);
    Diagnostic told = OnlyFailure();
    EXPECT_TRUE(Tells(told, QDBDIAG_ERROR, "CQDB::ExecCommand", SQLITE_CONSTRAINT, "UNIQUE constraint failed: t.name"));
    EXPECT_EQ(told.extendedCode, SQLITE_CONSTRAINT_UNIQUE);
    EXPECT_EQ(told.sql, insert);

    // A raised code, from a prepared statement.
    recorder.clear();
    CQDBStatement statement = db.CompilePreparedQuery(" INSERT INTO t(id, name) VALUES(?, ?) ");
    statement.Bind(1, 1);
    statement.Bind(2, CString("two"));
    const Carried carried = Carries([&] { statement.ExecCommand(); });
    EXPECT_EQ(carried.code, SQLITE_CONSTRAINT);
    EXPECT_EQ(carried.extendedCode, SQLITE_CONSTRAINT_PRIMARYKEY);
    EXPECT_EQ(carried.detail, "UNIQUE constraint failed: t.id");
    EXPECT_EQ(carried.sql, " INSERT INTO t(id, name) VALUES(?, ?) ");
    EXPECT_EQ(carried.tableText, "Abort due to contraint violation.");
    told = OnlyFailure();
    EXPECT_EQ(told.operation, "CQDBStatement::ExecCommand");
    EXPECT_EQ(told.extendedCode, SQLITE_CONSTRAINT_PRIMARYKEY);
    // The statement stays usable, as before.
    statement.Bind(1, 2);
    EXPECT_EQ(statement.ExecCommand(), 1);
}

TEST_F(EmbeddedDiagnostics, BusyFileHeldByASecondConnection)
{
    RawDb holder(path);
    ASSERT_EQ(holder.Exec("BEGIN IMMEDIATE; INSERT INTO t(name) VALUES('held')"), SQLITE_OK);
    db.SetTimeout(0); // no waiting for the other connection's lock

    EXPECT_EQ(db.ExecCommand(" INSERT INTO t(name) VALUES('mine'); "), SQLITE_BUSY);
    Diagnostic told = OnlyFailure();
    EXPECT_TRUE(Tells(told, QDBDIAG_ERROR, "CQDB::ExecCommand", SQLITE_BUSY, "database is locked"));
    EXPECT_EQ(told.extendedCode, SQLITE_BUSY);

    recorder.clear();
    CQDBStatement statement = db.CompilePreparedQuery(" INSERT INTO t(name) VALUES('mine') ");
    const Carried carried = Carries([&] { statement.ExecCommand(); });
    EXPECT_EQ(carried.code, SQLITE_BUSY);
    EXPECT_EQ(carried.detail, "database is locked");
    EXPECT_EQ(carried.tableText, "The database file is locked.");
    EXPECT_EQ(OnlyFailure().operation, "CQDBStatement::ExecCommand");
    ASSERT_EQ(holder.Exec("ROLLBACK"), SQLITE_OK);
}

TEST_F(EmbeddedDiagnostics, InterruptedStatement)
{
    // A query without end, stopped from another thread.
    const char endless[] = " WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c; ";
    std::atomic<bool> done{false};
    std::thread interrupter([&] {
        while (!done.load())
            db.Interrupt();
    });
    const Carried carried = Carries([&] { db.ExecQuery(endless); });
    done = true;
    interrupter.join();
    EXPECT_EQ(carried.code, SQLITE_INTERRUPT);
    EXPECT_EQ(carried.extendedCode, SQLITE_INTERRUPT);
    EXPECT_EQ(carried.detail, "interrupted");
    EXPECT_EQ(carried.sql, endless);
    EXPECT_EQ(carried.tableText, "Operation terminated.");
    EXPECT_EQ(OnlyFailure().code, SQLITE_INTERRUPT);
}

TEST_F(EmbeddedDiagnostics, TheEnginesTextQuotesTheCallersBytesUnconverted)
{
    qdbtest::CodePageScope korean(949);
    // "없는 표" (no such table) in the caller's code page.
    const std::string name = qdbtest::InCodePage("\xEC\x97\x86\xEB\x8A\x94\xED\x91\x9C", 949);
    const std::string sql = " SELECT * FROM [" + name + "]; ";
    const Carried carried = Carries([&] { db.ExecQuery(sql.c_str()); });
    EXPECT_EQ(carried.code, 1);
    EXPECT_EQ(carried.detail, "no such table: " + name);
    EXPECT_EQ(carried.sql, sql);
    EXPECT_EQ(OnlyFailure().message, "no such table: " + name);
}

TEST_F(EmbeddedDiagnostics, TheMessageIsTheFailingCallsNotThatOfTheRollbackOrDetachAfterIt)
{
    // The file to import holds a table that this database knows as a view:
    // the import's drop fails, then the import rolls back and detaches.
    RawDb other(dir.file("other.db"));
    ASSERT_EQ(other.Exec("CREATE TABLE v(a); INSERT INTO v VALUES(1)"), SQLITE_OK);
    ASSERT_EQ(db.ExecCommand(" CREATE VIEW v AS SELECT * FROM t; "), 0);
    const Carried carried = Carries([&] { db.ImportDB(dir.file("other.db").c_str()); });
    ASSERT_TRUE(carried.raised);
    EXPECT_EQ(carried.code, 1);
    EXPECT_EQ(carried.detail, "use DROP VIEW to delete view v");
    EXPECT_NE(carried.sql.find("DROP TABLE"), std::string::npos) << carried.sql;
    // The clean-up after it tells the handler nothing of its own.
    const std::vector<Diagnostic> told = recorder.failures();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].operation, "CQDB::ImportDB");
    EXPECT_EQ(told[0].message, "use DROP VIEW to delete view v");
}

// The library's own raises (-1, and 0 for a text without a statement) carry
// their reason; their code and construction message stay as they were.
TEST(EmbeddedOwnRaises, CarryTheirReason)
{
    TempDir dir;
    CQDB closed;
    CQDB open;
    ASSERT_TRUE(open.OpenDB(dir.file("o.db").c_str(), true));
    ASSERT_EQ(open.ExecCommand(" CREATE TABLE t(a); "), 0);
    CQDBStatement blob = open.CompilePreparedQuery(" INSERT INTO t VALUES(?) ");
    CQDBRecordSet empty;

    const struct {
        const char *what;
        std::function<void()> work;
        const char *operation;
        int code;
        const char *message;
        const char *detail;
    } cases[] = {
        {"ExecQuery closed", [&] { closed.ExecQuery(" SELECT 1; "); }, "CQDB::ExecQuery", -1, "",
         "the connection is not open"},
        {"CompilePreparedQuery closed", [&] { closed.CompilePreparedQuery(" SELECT 1; "); },
         "CQDB::CompilePreparedQuery", -1, "", "the connection is not open"},
        {"ExecScalar without a row", [&] { open.ExecScalar(" SELECT a FROM t; "); }, "CQDB::ExecScalar", -1, "",
         "the query gives no row"},
        {"ExecQuery without a statement", [&] { open.ExecQuery(" -- nothing "); }, "CQDB::ExecQuery", 0, "",
         "the text holds no statement"},
        {"negative blob size", [&] { blob.Bind(1, "x", -1); }, "CQDBStatement::Bind", -1, "",
         "the blob's byte count is negative"},
        {"cursor without statement", [&] { empty.MoveNext(); }, "CQDBRecordSet statement check", -1,
         "Statement object is NULL.", "the cursor holds no statement"},
        {"column out of range", [&] { open.ExecQuery(" SELECT 1, 2; ").GetValueInt(2); }, "CQDBRecordSet column read",
         -1, "Out of range. (Field Index)", "column 2 is outside the current row's columns"},
    };
    for (const auto &c : cases) {
        DiagnosticsRecorder recorder;
        const Carried carried = Carries(c.work);
        EXPECT_TRUE(carried.raised) << c.what;
        EXPECT_EQ(carried.code, c.code) << c.what;
        EXPECT_EQ(carried.message, c.message) << c.what;
        EXPECT_EQ(carried.detail, c.detail) << c.what;
        EXPECT_EQ(carried.extendedCode, 0) << c.what;
        const std::vector<Diagnostic> told = recorder.failures();
        ASSERT_EQ(told.size(), 1u) << c.what;
        EXPECT_TRUE(Tells(told[0], QDBDIAG_REFUSAL, c.operation, c.code, c.detail)) << c.what;
    }
}

// Failures answered only by false or a code are told too; answers are not.
TEST(EmbeddedAnswers, FalseAndCodesAreToldAndAnswersAreNot)
{
    TempDir dir;
    CQDB db;
    {
        DiagnosticsRecorder recorder;
        // A folder that does not exist: the engine cannot create the file.
        EXPECT_FALSE(db.OpenDB(dir.file("missing/folder/d.db").c_str(), true));
        const std::vector<Diagnostic> told = recorder.failures();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_TRUE(Tells(told[0], QDBDIAG_ERROR, "CQDB::OpenDB", SQLITE_CANTOPEN, "unable to open database file"));
    }
    {
        DiagnosticsRecorder recorder;
        EXPECT_FALSE(db.OpenDB(dir.file("absent.db").c_str(), false));
        EXPECT_EQ(db.ExecCommand(" SELECT 1; "), 1);
        const std::vector<Diagnostic> told = recorder.failures();
        ASSERT_EQ(told.size(), 2u);
        EXPECT_TRUE(Tells(told[0], QDBDIAG_REFUSAL, "CQDB::OpenDB", FALSE, "the file does not exist"));
        EXPECT_TRUE(Tells(told[1], QDBDIAG_REFUSAL, "CQDB::ExecCommand", 1, "the connection is not open"));
    }
    ASSERT_TRUE(db.OpenDB(dir.file("d.db").c_str(), true));
    ASSERT_EQ(db.ExecCommand(" CREATE TABLE t(a); "), 0);
    {
        DiagnosticsRecorder recorder;
        // Answers: no such table, no such column (the probe compiles and
        // fails inside), no row.
        EXPECT_FALSE(db.IsExistTable("nosuch"));
        EXPECT_FALSE(db.IsExistField("t", "nosuch"));
        EXPECT_EQ(db.GetFieldMetaData("t", "nosuch"), "");
        EXPECT_TRUE(db.ExecQuery(" SELECT * FROM t; ").IsEOF());
        EXPECT_TRUE(recorder.failures().empty());
    }
    {
        // A transfer refused inside a transaction.
        RawDb(dir.file("other.db")).Exec("CREATE TABLE o(a)");
        DiagnosticsRecorder recorder;
        ASSERT_EQ(db.ExecCommand(" BEGIN; "), 0);
        EXPECT_FALSE(db.MergeDB(dir.file("other.db").c_str(), true));
        ASSERT_EQ(db.ExecCommand(" ROLLBACK; "), 0);
        const std::vector<Diagnostic> told = recorder.failures();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_TRUE(Tells(told[0], QDBDIAG_REFUSAL, "CQDB::MergeDB", FALSE, "a transaction is open on the connection"));
    }
}

TEST(EmbeddedException, CopyKeepsWhatTheLibraryAdded)
{
    CQDBException original(19, nullptr, FALSE, 2067, "UNIQUE constraint failed: t.a", " INSERT INTO t VALUES(1) ");
    CQDBException copy(original);
    EXPECT_EQ(copy.GetLastErrorCode(), 19);
    EXPECT_EQ(copy.GetExtendedErrorCode(), 2067);
    EXPECT_EQ(copy.GetErrorDetail(), "UNIQUE constraint failed: t.a");
    EXPECT_EQ(copy.GetErrorSql(), " INSERT INTO t VALUES(1) ");
    EXPECT_TRUE(copy.m_bAutoDelete);
    // An exception made the old way carries nothing more.
    CQDBException plain(5, "held", TRUE);
    EXPECT_EQ(plain.GetExtendedErrorCode(), 0);
    EXPECT_EQ(plain.GetErrorDetail(), "");
    EXPECT_EQ(plain.GetErrorSql(), "");
}

} // namespace
