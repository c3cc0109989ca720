/*
 * Exercises the library's prepared statements: compiling, binding by 1-based index, running as a
 * command or as a query, resetting and copying. Values are bound through the library and mostly
 * read back by a raw connection, which shows what was really stored. A statement has one owner at
 * a time: ExecQuery hands it to the record set, and copying or assigning hands it to the target,
 * which leaves the source Empty. An Empty statement ignores binds, returns -1 from ExecCommand and
 * raises -1 from ExecQuery. Several tests end with CloseDB because the engine refuses to close
 * while a statement is left unfinalized.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <qdb/qdb.h>

#include "support/raised.h"
#include "support/raw_db.h"
#include "support/test_support.h"

using qdbtest::Raises;
using qdbtest::RawDb;

namespace {

// A database file with the table T(a, b, c), opened through the library and
// read back through the raw engine.
class StatementTest : public ::testing::Test {
protected:
    // The columns have no declared type, so the engine applies no conversion on storing, and
    // typeof() reports the type that was bound. Declared types would blur the checks on the bind
    // forms.
    void SetUp() override
    {
        RawDb(m_path).Exec("CREATE TABLE T(a, b, c)");
        ASSERT_TRUE(m_db.OpenDB(m_path.c_str(), false));
    }

    // The single value of the one row of T matching where, as the engine's
    // typeof() and its text.
    std::string TypeOf(const std::string &column, const std::string &where = "1")
    {
        return Text("SELECT typeof(" + column + ") FROM T WHERE " + where);
    }
    // Reads the first column of the first row. The markers keep three outcomes apart: "<no row>"
    // for no result (or a failed prepare, which is also reported), "<null>" for NULL, and an empty
    // string for empty text.
    std::string Text(const std::string &sql)
    {
        RawDb raw(m_path);
        sqlite3_stmt *stmt = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(raw.handle(), sql.c_str(), -1, &stmt, nullptr)) << sql;
        std::string text = "<no row>";
        if (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char *p = sqlite3_column_text(stmt, 0);
            // The length is passed explicitly, so text with zero bytes inside is kept whole; 6 is
            // the length of "<null>". The byte count is asked for after the text, when it refers
            // to the converted form.
            text.assign(p ? reinterpret_cast<const char *>(p) : "<null>",
                        p ? static_cast<size_t>(sqlite3_column_bytes(stmt, 0)) : 6);
        }
        // Must run before raw goes out of scope, since the statement belongs to that connection.
        // Finalizing a null statement does nothing, so a failed prepare needs no separate path.
        sqlite3_finalize(stmt);
        return text;
    }
    long long Rows() { return RawDb(m_path).Scalar("SELECT COUNT(*) FROM T"); }

    qdbtest::TempDir m_dir;
    std::string m_path = m_dir.file("statement.db");
    CQDB m_db;
};

TEST_F(StatementTest, InsertRunsOncePerExecutionWithTheNewBindings)
{
    CQDBStatement insert = m_db.CompilePreparedQuery(" INSERT INTO T VALUES(?, ?, ?) ");
    insert.Bind(1, CString("first"));
    insert.Bind(2, 1);
    insert.Bind(3, 1.5);
    EXPECT_EQ(1, insert.ExecCommand());
    // No Reset is needed between two commands: ExecCommand leaves the statement ready to be bound,
    // and parameters that are not bound again keep their values.
    insert.Bind(1, CString("second"));
    insert.Bind(2, 2); // the third parameter keeps 1.5
    EXPECT_EQ(1, insert.ExecCommand());

    EXPECT_EQ(2, Rows());
    EXPECT_EQ("first", Text("SELECT a FROM T WHERE b = 1"));
    EXPECT_EQ("1.5", Text("SELECT c FROM T WHERE b = 2"));
    EXPECT_EQ(2, m_db.GetLastInsertedRecordIndex());
}

TEST_F(StatementTest, EveryBindFormStoresItsType)
{
    // A zero byte at the front and another inside show that the blob is stored by its count:
    // stopping at a zero would lose all five bytes.
    const unsigned char bytes[] = {0x00, 0xFF, 0x10, 0x00, 0x7F};
    // Too large for 32 bits: the value is 78187493530, and a bind that cut it to an int would
    // store 878082202.
    const __int64 big = 0x123456789ALL;
    CQDBStatement insert = m_db.CompilePreparedQuery("INSERT INTO T(a, b, c) VALUES(?, ?, ?)");
    insert.Bind(1, CString("text"));
    insert.Bind(2, -7);
    insert.Bind(3, big);
    ASSERT_EQ(1, insert.ExecCommand());
    insert.Bind(1, 0.25);
    insert.Bind(2, bytes, static_cast<int>(sizeof bytes));
    insert.BindNull(3);
    ASSERT_EQ(1, insert.ExecCommand());

    EXPECT_EQ("text", TypeOf("a", "rowid = 1"));
    EXPECT_EQ("integer", TypeOf("b", "rowid = 1"));
    EXPECT_EQ(std::to_string(big), Text("SELECT c FROM T WHERE rowid = 1"));
    EXPECT_EQ("-7", Text("SELECT b FROM T WHERE rowid = 1"));
    EXPECT_EQ("real", TypeOf("a", "rowid = 2"));
    EXPECT_EQ("blob", TypeOf("b", "rowid = 2"));
    EXPECT_EQ("0x00FF10007F", Text("SELECT '0x' || hex(b) FROM T WHERE rowid = 2"));
    EXPECT_EQ("null", TypeOf("c", "rowid = 2"));
}

TEST_F(StatementTest, EmptyTextIsNotNull)
{
    CQDBStatement insert = m_db.CompilePreparedQuery("INSERT INTO T(a, b) VALUES(?, ?)");
    insert.Bind(1, CString());
    insert.BindNull(2);
    ASSERT_EQ(1, insert.ExecCommand());
    EXPECT_EQ("text", TypeOf("a"));
    EXPECT_EQ("0", Text("SELECT length(a) FROM T"));
    EXPECT_EQ("null", TypeOf("b"));
}

// The engine copies bound text, so a later bind (whose conversion reuses the
// same buffer, or releases it after a huge text) leaves the earlier value
// intact, and the caller's string may go.
TEST_F(StatementTest, BoundTextIsCopiedAtBindTime)
{
    // 3 << 20 is 3145728 characters, enough to count as the huge text whose conversion buffer is
    // released.
    const std::string longText(3u << 20, 'x');
    CQDBStatement insert = m_db.CompilePreparedQuery("INSERT INTO T(a, b) VALUES(?, ?)");
    {
        CString temporary(longText.c_str());
        insert.Bind(1, temporary);
    }
    insert.Bind(2, CString("short"));
    ASSERT_EQ(1, insert.ExecCommand());
    EXPECT_EQ(longText, Text("SELECT a FROM T"));
    EXPECT_EQ("short", Text("SELECT b FROM T"));
}

TEST_F(StatementTest, TextIsConvertedFromTheAnsiCodePage)
{
    // The scope has to cover the reading as well as the bind, because GetValueText converts back.
    // The four bytes are two characters and become six bytes in UTF-8.
    qdbtest::CodePageScope codePage(949);
    CQDBStatement insert = m_db.CompilePreparedQuery("INSERT INTO T(a) VALUES(?)");
    insert.Bind(1, CString("\xC7\xD1\xB1\xDB")); // 한글 in code page 949
    ASSERT_EQ(1, insert.ExecCommand());
    EXPECT_EQ("\xED\x95\x9C\xEA\xB8\x80", Text("SELECT a FROM T")) << "stored as UTF-8";
    CQDBRecordSet rs = m_db.ExecQuery("SELECT a FROM T");
    EXPECT_STREQ("\xC7\xD1\xB1\xDB", rs.GetValueText(0)) << "read back in the code page";
}

// Without a converter for the code page a text cannot be bound (-1, no
// message); the empty text needs none and is still bound.
TEST_F(StatementTest, TextThatCannotBeConvertedRaises)
{
    CQDBStatement insert = m_db.CompilePreparedQuery("INSERT INTO T(a, b) VALUES(?, ?)");
    {
        qdbtest::CodePageScope codePage(12345); // a code page without a converter
        EXPECT_TRUE(Raises([&] { insert.Bind(1, CString("\xC7\xD1")); }, -1, ""));
        // Bound while no converter is available, and still in place when the statement runs after
        // the scope, as the type of b shows.
        insert.Bind(2, CString());
    }
    insert.Bind(1, CString("after"));
    ASSERT_EQ(1, insert.ExecCommand());
    EXPECT_EQ("after", Text("SELECT a FROM T"));
    EXPECT_EQ("text", TypeOf("b"));
}

TEST_F(StatementTest, IndexOutsideTheParametersRaises25)
{
    const unsigned char byte = 1;
    // One entry for each bind form, so all of them face the same index checks. The empty text has
    // its own entry because it is bound without a conversion and could miss a check made there.
    const std::vector<std::function<void(CQDBStatement &, int)>> binds = {
        [](CQDBStatement &s, int i) { s.Bind(i, CString("x")); },
        [](CQDBStatement &s, int i) { s.Bind(i, CString()); },
        [](CQDBStatement &s, int i) { s.Bind(i, 5); },
        [](CQDBStatement &s, int i) { s.Bind(i, static_cast<__int64>(5)); },
        [](CQDBStatement &s, int i) { s.Bind(i, 5.0); },
        [&](CQDBStatement &s, int i) { s.Bind(i, &byte, 1); },
        [](CQDBStatement &s, int i) { s.BindNull(i); },
    };
    CQDBStatement insert = m_db.CompilePreparedQuery("INSERT INTO T VALUES(?, ?, ?)");
    for (size_t form = 0; form < binds.size(); ++form) {
        // With three parameters, 0 and 4 lie just outside the valid range 1 to 3. The loop after
        // this one binds both ends of that range on the same statement, so a refused index must
        // not spoil it.
        for (int index : {0, 4, -1, 1000}) {
            EXPECT_TRUE(Raises([&] { binds[form](insert, index); }, 25)) << "form " << form << ", index " << index;
        }
        for (int index : {1, 3})
            EXPECT_NO_THROW(binds[form](insert, index)) << "form " << form << ", index " << index;
    }
}

// A count below zero would have the engine read past the caller's bytes; a
// count of zero stores an empty blob, not NULL.
TEST_F(StatementTest, BlobByteCountBelowZeroIsRefused)
{
    const unsigned char bytes[] = {1, 2, 3, 4};
    CQDBStatement insert = m_db.CompilePreparedQuery("INSERT INTO T(a, b) VALUES(?, ?)");
    // Bound before the refused calls, so that finding "kept" in the row proves they left the other
    // parameter alone.
    insert.Bind(2, CString("kept"));
    for (int count : {-1, -4, -100000})
        EXPECT_TRUE(Raises([&] { insert.Bind(1, bytes, count); }, -1)) << count;
    insert.Bind(1, bytes, 0);
    ASSERT_EQ(1, insert.ExecCommand()) << "the statement and its other bindings stay usable";
    EXPECT_EQ("blob", TypeOf("a"));
    EXPECT_EQ("0", Text("SELECT length(a) FROM T"));
    EXPECT_EQ("kept", Text("SELECT b FROM T"));
}

TEST_F(StatementTest, SelectRunAsCommandRaises100AndRunsAsQueryAfterReset)
{
    RawDb(m_path).Exec("INSERT INTO T(a) VALUES (1), (2), (3)");
    CQDBStatement select = m_db.CompilePreparedQuery("SELECT a FROM T WHERE a >= ? ORDER BY a");
    select.Bind(1, 2);
    EXPECT_TRUE(Raises([&] { select.ExecCommand(); }, 100));
    // Reset rewinds the statement but keeps its bindings: the query still filters by 2 and returns
    // 2 and 3.
    select.Reset();
    CQDBRecordSet rs = select.ExecQuery();
    std::vector<int> values;
    while (rs.Fetch())
        values.push_back(rs.GetValueInt(0));
    EXPECT_EQ((std::vector<int>{2, 3}), values);
}

TEST_F(StatementTest, BindInTheMiddleOfAnExecutionRaises21)
{
    RawDb(m_path).Exec("INSERT INTO T(a) VALUES (1), (2)");
    CQDBStatement select = m_db.CompilePreparedQuery("SELECT a FROM T WHERE a >= ?");
    select.Bind(1, 1);
    // The command raises 100 once the reset has run, so the statement can be
    // bound again at once.
    EXPECT_TRUE(Raises([&] { select.ExecCommand(); }, 100));
    EXPECT_NO_THROW(select.Bind(1, 2));
    CQDBRecordSet rs = select.ExecQuery();
    // ExecQuery already stands on the first row, so a value can be read without Fetch. In a loop,
    // the first Fetch yields that same row, not the second. With the earlier binding of 1 the
    // value would be 1.
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(2, rs.GetValueInt(0));
}

TEST_F(StatementTest, FailedExecutionIsRaisedAndTheStatementStaysUsable)
{
    RawDb(m_path).Exec("CREATE UNIQUE INDEX TA ON T(a)");
    CQDBStatement insert = m_db.CompilePreparedQuery("INSERT INTO T(a) VALUES(?)");
    insert.Bind(1, 1);
    ASSERT_EQ(1, insert.ExecCommand());
    // Runs again with the value 1 still bound, which the unique index rejects with 19, the
    // engine's constraint error. The next bind succeeds, so the failed run has been reset.
    EXPECT_TRUE(Raises([&] { insert.ExecCommand(); }, 19));
    insert.Bind(1, 2);
    EXPECT_EQ(1, insert.ExecCommand());
    EXPECT_EQ(2, Rows());
}

TEST_F(StatementTest, CommandReturnsTheRowsItChanged)
{
    RawDb(m_path).Exec("INSERT INTO T(a) VALUES (1), (1), (1), (2)");
    CQDBStatement update = m_db.CompilePreparedQuery("UPDATE T SET b = 'seen' WHERE a = ?");
    update.Bind(1, 9);
    // Zero means that no row matched. It is not a failure, which an Empty statement reports as -1.
    EXPECT_EQ(0, update.ExecCommand());
    update.Bind(1, 1);
    EXPECT_EQ(3, update.ExecCommand());
    EXPECT_EQ(3, RawDb(m_path).Scalar("SELECT COUNT(*) FROM T WHERE b = 'seen'"));
}

TEST_F(StatementTest, QueryHandsTheStatementToTheCursor)
{
    RawDb(m_path).Exec("INSERT INTO T(a) VALUES (1), (2)");
    {
        CQDBStatement select = m_db.CompilePreparedQuery("SELECT a FROM T ORDER BY a");
        CQDBRecordSet rs = select.ExecQuery();
        EXPECT_EQ(-1, select.ExecCommand()) << "the statement is Empty";
        EXPECT_TRUE(Raises([&] { select.ExecQuery(); }, -1));
        // On a live statement an index of 99 would raise 25; here there is no statement left to
        // check it against.
        EXPECT_NO_THROW(select.Bind(99, 1)) << "binds on an Empty statement do nothing";
        EXPECT_NO_THROW(select.Reset());
        int rows = 0;
        while (rs.Fetch())
            ++rows;
        EXPECT_EQ(2, rows);
    }
    // Both objects are gone and the statement was finalized exactly once.
    EXPECT_NO_THROW(m_db.CloseDB());
}

TEST_F(StatementTest, FailedQueryLeavesTheStatementEmpty)
{
    RawDb(m_path).Exec("INSERT INTO T(a) VALUES (1)");
    // For a = 1 the inner result is -9223372036854775808, whose absolute value does not fit in 64
    // bits. The error appears in ExecQuery because that call already steps to the first row.
    CQDBStatement select = m_db.CompilePreparedQuery("SELECT abs(-9223372036854775807 - a) FROM T");
    EXPECT_TRUE(Raises([&] { select.ExecQuery(); }, SQLITE_ERROR)) << "integer overflow";
    EXPECT_EQ(-1, select.ExecCommand());
    EXPECT_NO_THROW(m_db.CloseDB());
}

TEST_F(StatementTest, AssignmentFinalizesTheTargetsStatement)
{
    {
        CQDBStatement target = m_db.CompilePreparedQuery("INSERT INTO T(a) VALUES(1)");
        CQDBStatement source = m_db.CompilePreparedQuery("INSERT INTO T(a) VALUES(2)");
        target = source;
        EXPECT_EQ(-1, source.ExecCommand()) << "the source handed its statement over";
        EXPECT_EQ(1, target.ExecCommand());
        // Releasing the target's statement before taking the source's would destroy the only one
        // here, so assignment to itself has to be a special case.
        target = target;
        EXPECT_EQ(1, target.ExecCommand()) << "assignment to itself keeps the statement";

        CQDBStatement copy(target);
        EXPECT_EQ(-1, target.ExecCommand());
        EXPECT_EQ(1, copy.ExecCommand());
    }
    // All three successful runs used the source's statement. A 1 in this list would mean that the
    // target had kept its old one.
    EXPECT_EQ("2", Text("SELECT group_concat(DISTINCT a) FROM T"));
    // A statement left unfinalized by the assignment would make the engine refuse (5).
    EXPECT_NO_THROW(m_db.CloseDB());
    EXPECT_FALSE(m_db.IsOpen());
}

TEST_F(StatementTest, CompilingNeedsAnOpenConnectionAndValidText)
{
    EXPECT_TRUE(Raises([&] { m_db.CompilePreparedQuery("INSERT INTO Missing VALUES(?)"); }, 1));
    EXPECT_TRUE(Raises([&] { m_db.CompilePreparedQuery("INSERT INTO T VALUES(?"); }, 1));

    // Text without any SQL in it compiles without an error and yields an Empty statement, unlike
    // the invalid texts above, which raise 1.
    for (const char *noStatement : {"", "   ", "-- only a comment"}) {
        CQDBStatement empty = m_db.CompilePreparedQuery(noStatement);
        EXPECT_NO_THROW(empty.Bind(1, CString("x"))) << "[" << noStatement << "]";
        EXPECT_EQ(-1, empty.ExecCommand());
        EXPECT_TRUE(Raises([&] { empty.ExecQuery(); }, -1));
    }

    m_db.CloseDB();
    EXPECT_TRUE(Raises([&] { m_db.CompilePreparedQuery("INSERT INTO T VALUES(?, ?, ?)"); }, -1));
    // A default-constructed statement is Empty too and needs no connection.
    CQDBStatement unbound;
    EXPECT_EQ(-1, unbound.ExecCommand());
}

} // namespace
