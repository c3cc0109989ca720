// The connection's cached statements, which record binding loads and adds
// records through, read and bind exactly as the cursor and the prepared
// statement do: the checks are one and the same.
#include <string>

#include <gtest/gtest.h>

#include <qdb/qdb.h>

#include "embedded/cached_row_lookup.h"
#include "support/raised.h"
#include "support/raw_db.h"
#include "support/test_support.h"

namespace {

using qdb_embedded::CachedInsert;
using qdb_embedded::CachedRowLookup;
using qdbtest::Raised;
using qdbtest::Raises;
using qdbtest::RawDb;

const char kInsert[] = " INSERT INTO T(a, b) VALUES(?, ?) ";

class CachedStatements : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SQLITE_OK, RawDb(m_path).Exec("CREATE TABLE T(a, b); INSERT INTO T VALUES(7, 'seven');"));
        ASSERT_TRUE(m_db.OpenDB(m_path.c_str(), false));
    }

    qdbtest::TempDir m_dir;
    std::string m_path = m_dir.file("cached.db");
    CQDB m_db;
};

// A count below zero would have the engine read past the caller's bytes: the
// cached insert refuses it with -1, as the prepared statement does, and stays
// usable.
TEST_F(CachedStatements, InsertRefusesABlobByteCountBelowZero)
{
    const unsigned char bytes[] = {1, 2, 3, 4};
    CQDBStatement prepared = m_db.CompilePreparedQuery(kInsert);
    for (int count : {-1, -4, -100000}) {
        SCOPED_TRACE(count);
        CachedInsert insert(m_db, kInsert);
        const qdbtest::RaisedException raised = Raised([&] { insert.Bind(1, bytes, count); });
        EXPECT_EQ(raised, (qdbtest::RaisedException{-1, ""}));
        EXPECT_EQ(raised, Raised([&] { prepared.Bind(1, bytes, count); })) << "both paths raise alike";
    }
    {
        CachedInsert insert(m_db, kInsert);
        insert.Bind(1, bytes, 4);
        insert.Bind(2, CString("added"));
        insert.Execute();
    }
    EXPECT_EQ(RawDb(m_path).Query("SELECT hex(a), b FROM T WHERE b = 'added'"), (qdbtest::Rows{{"01020304", "added"}}));
    EXPECT_EQ(RawDb(m_path).Scalar("SELECT COUNT(*) FROM T"), 2) << "the refused binds stored nothing";
}

TEST_F(CachedStatements, InsertRefusesAnIndexOutsideTheParameters)
{
    CachedInsert insert(m_db, kInsert);
    for (int index : {0, 3, -1})
        EXPECT_TRUE(Raises([&] { insert.Bind(index, static_cast<__int64>(1)); }, 25)) << index;
}

// The look-up's reads check the column index against the row it holds, as the
// cursor's do; a key without a row leaves nothing to read.
TEST_F(CachedStatements, LookupReadsCheckTheColumnIndex)
{
    const CString sql = " SELECT a, b FROM T WHERE ROWID = ? ";
    {
        CachedRowLookup row(m_db, sql, 1);
        ASSERT_TRUE(row.HasRow());
        EXPECT_EQ(row.GetValueInt64(0), 7);
        EXPECT_STREQ(row.GetValueText(1), "seven");
        for (int index : {-1, 2})
            EXPECT_TRUE(Raises([&] { row.GetValueDouble(index); }, -1, "Out of range. (Field Index)")) << index;
    }
    CachedRowLookup missing(m_db, sql, 99);
    EXPECT_FALSE(missing.HasRow());
    EXPECT_TRUE(Raises([&] { missing.GetValueInt64(0); }, -1, "Out of range. (Field Index)"));
}

// A use that begins while the cached statement is lent (an object's Serialize
// that moves its own table) runs on a statement of its own; a drop waits for
// the statement to come back, so the row in use stays readable throughout.
TEST_F(CachedStatements, AUseWhileTheStatementIsLentRunsOnItsOwn)
{
    const CString sql = " SELECT a, b FROM T WHERE ROWID = ? ";
    ASSERT_EQ(SQLITE_OK, RawDb(m_path).Exec("INSERT INTO T VALUES(8, 'eight')"));
    {
        CachedRowLookup outer(m_db, sql, 1);
        ASSERT_TRUE(outer.HasRow());
        {
            CachedRowLookup inner(m_db, sql, 2);
            ASSERT_TRUE(inner.HasRow());
            EXPECT_STREQ(inner.GetValueText(1), "eight");
        }
        {
            CachedInsert insert(m_db, kInsert);
            insert.Bind(1, static_cast<__int64>(9));
            insert.Bind(2, CString("nine"));
            insert.Execute();
        }
        CachedRowLookup::Drop(m_db);
        EXPECT_TRUE(Raises([&] { m_db.CloseDB(); }, 5)) << "the statement in use keeps the connection open";
        EXPECT_EQ(outer.GetValueInt64(0), 7);
        EXPECT_STREQ(outer.GetValueText(1), "seven");
    }
    EXPECT_EQ(RawDb(m_path).Scalar("SELECT COUNT(*) FROM T WHERE b = 'nine'"), 1);
    m_db.CloseDB();
    EXPECT_FALSE(m_db.IsOpen()) << "the drop came when the statement came back";
}

// The stamp of a look-up's columns stays while the statement serves as it
// was compiled, and changes when the engine compiles it again because
// another connection changed the table, or when it is compiled anew.
TEST_F(CachedStatements, TheColumnsStampFollowsTheSchema)
{
    const CString sql = " SELECT * FROM T WHERE ROWID = ? ";
    const auto stamp = [&] { return CachedRowLookup(m_db, sql, 1).ColumnsStamp(); };
    const unsigned long long first = stamp();
    EXPECT_EQ(first, stamp());
    {
        CachedRowLookup row(m_db, sql, 1);
        EXPECT_EQ(row.GetColumnCount(), 2);
        EXPECT_STREQ(row.GetColumnName(1), "b");
        EXPECT_STREQ(row.GetColumnName(2), "");
    }
    ASSERT_EQ(SQLITE_OK, RawDb(m_path).Exec("ALTER TABLE T ADD COLUMN c"));
    const unsigned long long altered = stamp();
    EXPECT_NE(first, altered);
    {
        CachedRowLookup row(m_db, sql, 1);
        EXPECT_EQ(row.GetColumnCount(), 3);
        EXPECT_STREQ(row.GetColumnName(2), "c");
    }
    CachedRowLookup::Drop(m_db);
    EXPECT_NE(altered, stamp()) << "a new compile";
}

} // namespace
