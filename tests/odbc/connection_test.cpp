// CDBConn against each driver: connecting, failed connections, reconnecting,
// transactions seen from a second connection, and the error text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include <qdb/qdb.h>
#include <sqlite3.h>

#include "odbc/drivers.h"
#include "support/diagnostics_recorder.h"

using namespace qdbtest;

namespace {

// Opens the connection's members to the test.
class InspectedConn : public CDBConn {
public:
    using CDBConn::m_hConnection;
    using CDBConn::m_hEnv;
    using CDBConn::m_nConnTimeout;
    using CDBConn::m_szDSN;
    using CDBConn::m_szPWD;
    using CDBConn::m_szUID;
};

// How to name this session, and to ask from another one whether it still exists.
struct SessionQueries {
    // Returns the id of the session that runs it, so it must be asked on the connection being
    // watched, while that is still open.
    const char *self;
    const char *countOther; // printf format taking the session id
};

// Returns nullptr for a driver without an entry, here SQLite, and callers must test for it. The
// entries are static, so the pointer stays valid after the call.
const SessionQueries *SessionQueriesFor(const std::string &driver)
{
    static const SessionQueries postgres{"SELECT pg_backend_pid()",
                                         "SELECT count(*) FROM pg_stat_activity WHERE pid = %s"};
    static const SessionQueries mariadb{"SELECT CONNECTION_ID()",
                                        "SELECT count(*) FROM information_schema.PROCESSLIST WHERE ID = %s"};
    // The names must match those in OdbcDriverCases. A renamed driver would fall through to
    // nullptr, and its session checks would be skipped or replaced by the SQLite file check.
    if (driver == "PostgreSQL")
        return &postgres;
    if (driver == "MariaDB")
        return &mariadb;
    return nullptr;
}

// Whether the server has ended the session (waiting a little for it: the
// server ends it once the client has closed it).
bool SessionEnds(const SessionQueries &queries, const OdbcServer &server, const std::string &session)
{
    // A connection of its own, because the session asked about is meant to be gone.
    RawOdbc observer(server);
    EXPECT_TRUE(observer.ok()) << observer.error();
    CString count;
    count.Format(queries.countOther, session.c_str());
    // Up to 500 tries with 10 ms of sleep after each, so about five seconds of waiting before the
    // session counts as still alive.
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (observer.Scalar(count.GetString()) == "0")
            return true;
        usleep(10000);
    }
    return false;
}

// Whether no connection holds a write lock on the SQLite file: asked without
// waiting, through the engine itself.
bool SqliteFileIsFree(const std::string &path)
{
    sqlite3 *db = nullptr;
    // Without SQLITE_OPEN_CREATE a wrong path fails here, instead of making a new empty file that
    // would look free.
    const int opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // BEGIN IMMEDIATE asks for the write lock at once, where a plain BEGIN would wait for the
    // first write. No busy timeout is set, so a lock held elsewhere gives SQLITE_BUSY immediately.
    // The ROLLBACK gives the lock back.
    const bool free =
        opened == SQLITE_OK && sqlite3_exec(db, "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK;
    // Needed after a failed open too, since SQLite usually hands out a handle even then; closing a
    // null one does nothing.
    sqlite3_close(db);
    return free;
}

} // namespace

// Each test starts with m_conn already connected by the fixture. Tests that look at the protected
// members connect an InspectedConn of their own.
class ConnectionTest : public OdbcDriverTest {};

TEST_P(ConnectionTest, DisconnectKeepsSettingsAndReconnectUsesThem)
{
    InspectedConn conn;
    // The timeout is 7, not the fixture's 10, so the check below shows that the value given here
    // was kept.
    ASSERT_TRUE(conn.Connect(m_server.dsn.c_str(), m_server.user.c_str(), m_server.password.c_str(), 7));
    EXPECT_TRUE(conn.IsConnected());
    EXPECT_EQ("1", QueryText(conn, "SELECT 1"));

    conn.Disconnect();
    EXPECT_FALSE(conn.IsConnected());
    EXPECT_EQ(nullptr, conn.m_hEnv);
    EXPECT_EQ("<failed>", QueryText(conn, "SELECT 1"));
    // Must stop the test when null, because the next line compares the pointer's text with a
    // std::string.
    ASSERT_NE(nullptr, conn.m_szDSN);
    EXPECT_EQ(m_server.dsn, conn.m_szDSN);
    EXPECT_EQ(m_server.user, conn.m_szUID);
    EXPECT_EQ(7, conn.m_nConnTimeout);

    // Takes no arguments, so it can succeed only with the settings Disconnect has kept.
    ASSERT_TRUE(conn.Reconnect());
    EXPECT_TRUE(conn.IsConnected());
    EXPECT_EQ("2", QueryText(conn, "SELECT 2"));

    // Unlike Disconnect, Cleanup also drops the saved name, user and password.
    conn.Cleanup();
    EXPECT_FALSE(conn.IsConnected());
    EXPECT_EQ(nullptr, conn.m_szDSN);
    EXPECT_EQ(nullptr, conn.m_szUID);
    EXPECT_EQ(nullptr, conn.m_szPWD);
}

TEST_P(ConnectionTest, ConnectingAgainClosesTheOpenConnection)
{
    const SessionQueries *queries = SessionQueriesFor(GetParam().name);
    if (!queries)
        GTEST_SKIP() << GetParam().name << " has no sessions another connection can see";
    // Read before the second Connect, after which m_conn can answer only for its new session.
    const std::string firstSession = QueryText(m_conn, queries->self);

    ASSERT_TRUE(m_conn.Connect(m_server.dsn.c_str(), m_server.user.c_str(), m_server.password.c_str(), 10));
    EXPECT_NE(firstSession, QueryText(m_conn, queries->self));
    // A new id alone would not show that the old session was closed; it could have been left open.
    EXPECT_TRUE(SessionEnds(*queries, m_server, firstSession));
}

// A connection closed inside a transaction takes its uncommitted work with it
// and lets go of the database, also where the driver refuses to disconnect
// while a transaction is open (the SQLite driver does).
TEST_P(ConnectionTest, DisconnectInsideATransactionRollsItBackAndLetsGo)
{
    const std::string table = NewTable("a integer");
    const std::string insert = "INSERT INTO " + table + " VALUES (1)";
    const std::string count = "SELECT count(*) FROM " + table;
    const SessionQueries *queries = SessionQueriesFor(GetParam().name);
    // The id has to be read while the session lives. For SQLite it stays empty and is not used.
    const std::string session = queries ? QueryText(m_conn, queries->self) : std::string();

    ASSERT_TRUE(m_conn.BeginTrans());
    ASSERT_TRUE(m_conn.Execute(insert.c_str()));
    // Neither CommitTrans nor Rollback comes first, so ending the transaction is left to
    // Disconnect.
    m_conn.Disconnect();
    EXPECT_FALSE(m_conn.IsConnected());
    if (queries)
        EXPECT_TRUE(SessionEnds(*queries, m_server, session));
    else
        ASSERT_TRUE(SqliteFileIsFree(m_server.database)) << "the closed connection still holds the file";
    RawOdbc observer(m_server);
    ASSERT_TRUE(observer.ok()) << observer.error();
    EXPECT_EQ("0", observer.Scalar(count));

    // A new connection starts in auto-commit.
    ASSERT_TRUE(m_conn.Reconnect());
    ASSERT_TRUE(m_conn.Execute(insert.c_str()));
    // One row, not two: the insert before Disconnect never reached the table, and this one was
    // committed without a CommitTrans.
    EXPECT_EQ("1", observer.Scalar(count));
}

TEST_P(ConnectionTest, CommittedAndRolledBackWorkAsSeenFromAnotherConnection)
{
    // The observer stays connected throughout, so each count shows what m_conn has committed up to
    // that point.
    const std::string table = NewTable("a integer");
    RawOdbc observer(m_server);
    ASSERT_TRUE(observer.ok()) << observer.error();
    const std::string count = "SELECT count(*) FROM " + table;
    const auto insert = [&](int value) {
        return m_conn.Execute(("INSERT INTO " + table + " VALUES (" + std::to_string(value) + ")").c_str());
    };

    ASSERT_TRUE(m_conn.BeginTrans());
    ASSERT_TRUE(insert(1));
    EXPECT_EQ("0", observer.Scalar(count)) << "an open transaction is not visible elsewhere";
    EXPECT_TRUE(m_conn.CommitTrans());
    EXPECT_EQ("1", observer.Scalar(count));

    ASSERT_TRUE(m_conn.BeginTrans());
    ASSERT_TRUE(insert(2));
    // Row 2 is discarded, so the count stays at the 1 left by the commit above.
    EXPECT_TRUE(m_conn.Rollback());
    EXPECT_EQ("1", observer.Scalar(count));

    // Auto-commit is on again: a lone statement is visible at once.
    ASSERT_TRUE(insert(3));
    EXPECT_EQ("2", observer.Scalar(count));
    // A count of 2 could also come from rows 1 and 2, so this makes sure that the second row is
    // the one with 3.
    EXPECT_EQ("1", observer.Scalar("SELECT count(*) FROM " + table + " WHERE a = 3"));
}

TEST_P(ConnectionTest, FailedCommitStillSwitchesAutoCommitBackOn)
{
    if (!GetParam().deferrableForeignKeys)
        GTEST_SKIP() << GetParam().name << " checks no constraint at commit, so a commit cannot be made to fail";
    if (GetParam().enableForeignKeys) {
        ASSERT_TRUE(m_conn.Execute(GetParam().enableForeignKeys));
    }
    // The table refers to itself, so one insert can break the constraint. Column a is UNIQUE
    // because a foreign key needs a unique target, and INITIALLY DEFERRED moves the check from the
    // INSERT to COMMIT.
    const std::string table =
        NewTable("a integer UNIQUE, b integer REFERENCES {table} (a) DEFERRABLE INITIALLY DEFERRED");
    RawOdbc observer(m_server);
    ASSERT_TRUE(observer.ok()) << observer.error();
    const std::string count = "SELECT count(*) FROM " + table;

    ASSERT_TRUE(m_conn.BeginTrans());
    // No row has a = 99, so the reference in b dangles. The insert is still accepted, and the
    // commit fails.
    ASSERT_TRUE(m_conn.Execute(("INSERT INTO " + table + " VALUES (1, 99)").c_str())) << "checked at commit";
    // SQLite keeps the transaction open after such a failed COMMIT, so CommitTrans has to end it
    // itself, or the insert below would join it and stay invisible to the observer.
    EXPECT_FALSE(m_conn.CommitTrans());
    EXPECT_EQ("0", observer.Scalar(count));

    // Auto-commit: a lone statement is visible at once, and stays after the end.
    ASSERT_TRUE(m_conn.Execute(("INSERT INTO " + table + " VALUES (7, NULL)").c_str()));
    EXPECT_EQ("1", observer.Scalar(count));
    m_conn.Disconnect();
    // Disconnect rolls back open work, so a row that is still there was really committed.
    EXPECT_EQ("1", observer.Scalar(count + " WHERE a = 7"));
}

TEST_P(ConnectionTest, ErrorTextNamesTheDriversStateAndMessage)
{
    CString text;
    // With no error recorded the call still succeeds and gives both labels with nothing after
    // them.
    EXPECT_TRUE(m_conn.GetErrorString(text));
    EXPECT_STREQ("state : \nmessage : ", text);

    EXPECT_FALSE(m_conn.Execute("SELECT * FROM qdb_no_such_table"));
    CDBRs rs(&m_conn);
    EXPECT_FALSE(rs.Execute("SELECT * FROM qdb_no_such_table"));
    EXPECT_TRUE(rs.IsOpen()) << "a failed statement stays until its error has been read";
    rs.GetErrorString(text);
    const std::string shown(text);
    // rfind with position 0 matches only at the start of the text. The offsets below count on this
    // prefix, so the test stops without it.
    ASSERT_EQ(0u, shown.rfind("state : ", 0)) << shown;
    const size_t messageAt = shown.find("\nmessage : ");
    ASSERT_NE(std::string::npos, messageAt) << shown;
    // The label "state : " takes 8 characters and the state 5, so the message label begins at 13.
    // That label is 11 characters long with its line break, so driver text must reach beyond 24.
    EXPECT_EQ(8u + 5u, messageAt) << "a five-character state: " << shown;
    EXPECT_GT(shown.size(), messageAt + 11) << "the driver's message follows: " << shown;

    MessageBoxRecorder boxes;
    EXPECT_FALSE(rs.Execute("SELECT * FROM qdb_no_such_table"));
    rs.ErrorMessageBox();
    ASSERT_EQ(1u, boxes.boxes().size());
    // The same statement failed the same way, so the box must show exactly what GetErrorString
    // gave.
    EXPECT_EQ(shown, boxes.boxes()[0].text);
    EXPECT_EQ(MB_OK, boxes.boxes()[0].style);
    rs.TraceError();
    EXPECT_EQ(1u, boxes.boxes().size()) << "tracing shows nothing";
}

INSTANTIATE_TEST_SUITE_P(Drivers, ConnectionTest, testing::ValuesIn(OdbcDriverCases()), DriverCaseName);

// A refused login shows the driver's reason once and leaves nothing behind;
// the diagnostics handler is told the same state and message, and never the
// password.
TEST(ConnectionFailure, WrongPasswordShowsDriverStateAndKeepsNoCopies)
{
    PrivateOdbcIni();
    struct Case {
        OdbcServer server;
        const char *state;
    };
    // The two drivers report a refused password under different states, so each case carries its
    // own.
    const Case cases[] = {{PostgresServer(), "08001"}, {MariaDbServer(), "28000"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.server.name);
        QDB_REQUIRE_ODBC_SERVER(c.server);
        // A fresh, unusual text, so finding it in the box or the diagnostics could only mean that
        // the password leaked.
        const std::string wrongPassword = FreshName("wrong-password");
        InspectedConn conn;
        MessageBoxRecorder boxes;
        DiagnosticsRecorder recorder;
        EXPECT_FALSE(conn.Connect(c.server.dsn.c_str(), c.server.user.c_str(), wrongPassword.c_str(), 10));
        ASSERT_EQ(1u, boxes.boxes().size());
        const std::string text = boxes.boxes()[0].text;
        const std::vector<Diagnostic> told = recorder.failures();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].kind, QDBDIAG_ERROR);
        EXPECT_EQ(told[0].operation, "CDBConn::Connect");
        EXPECT_EQ(told[0].state, c.state);
        EXPECT_EQ(text, "state : " + told[0].state + "\nmessage : " + told[0].message);
        EXPECT_FALSE(recorder.Mentions(wrongPassword));
        EXPECT_EQ(0u, text.rfind(std::string("state : ") + c.state + "\nmessage : ", 0)) << text;
        // The zeros only stand in for a five-character state: the text must be longer than it
        // would be with an empty message.
        EXPECT_GT(text.size(), std::string("state : 00000\nmessage : ").size()) << text;
        EXPECT_EQ(std::string::npos, text.find(wrongPassword)) << "the password is never shown";
        EXPECT_EQ(MB_OK, boxes.boxes()[0].style);
        EXPECT_FALSE(conn.IsConnected());
        EXPECT_EQ(nullptr, conn.m_hEnv);
        // A failed Connect clears its copies, unlike Disconnect, which keeps them for Reconnect.
        EXPECT_EQ(nullptr, conn.m_szDSN);
        EXPECT_EQ(nullptr, conn.m_szUID);
        EXPECT_EQ(nullptr, conn.m_szPWD);
    }
}

TEST(ConnectionFailure, UnknownDataSourceAndMissingArguments)
{
    PrivateOdbcIni();
    InspectedConn conn;
    MessageBoxRecorder boxes;
    EXPECT_FALSE(conn.Connect(FreshName("QdbNoSuchDsn").c_str(), "", "", 5));
    ASSERT_EQ(1u, boxes.boxes().size());
    // IM002 is the driver manager's own state for a data source name it cannot find, so no driver
    // is involved.
    EXPECT_EQ(0u, boxes.boxes()[0].text.rfind("state : IM002\nmessage : ", 0)) << boxes.boxes()[0].text;
    EXPECT_EQ(nullptr, conn.m_szDSN);

    // NULL texts and a closed connection fail quietly.
    boxes.clear();
    EXPECT_FALSE(conn.Connect(nullptr, "", "", 5));
    // The data source exists, so the NULL user name is the reason for the refusal.
    EXPECT_FALSE(conn.Connect(PrivateOdbcIni().sqlite().dsn.c_str(), nullptr, "", 5));
    // The failed connects left no saved settings to reconnect with.
    EXPECT_FALSE(conn.Reconnect());
    EXPECT_FALSE(conn.BeginTrans());
    EXPECT_FALSE(conn.CommitTrans());
    EXPECT_FALSE(conn.Rollback());
    EXPECT_FALSE(conn.Execute("SELECT 1"));
    EXPECT_TRUE(boxes.boxes().empty());
    CString text;
    // These refusals never reached a driver, so there is no state or message to show.
    EXPECT_TRUE(conn.GetErrorString(text));
    EXPECT_STREQ("state : \nmessage : ", text);
}
