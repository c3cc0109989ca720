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
#include "support/through_utf16.h"

namespace {

using qdbtest::Raises;
using qdbtest::RawDb;

const char kNullStatement[] = "Statement object is NULL.";
const char kOutOfRange[] = "Out of range. (Field Index)";

// A database whose table t holds three rows of every column kind; row 2 is
// all NULL but its id.
class RecordSet : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = m_dir.file("rows.db");
        RawDb raw(m_path);
        ASSERT_EQ(raw.Exec("CREATE TABLE t(id INTEGER, big INTEGER, r REAL, s TEXT, b BLOB);"
                           "INSERT INTO t VALUES(1, 1099511627776, 2.5, 'one', x'00FF10');"
                           "INSERT INTO t VALUES(2, NULL, NULL, NULL, NULL);"
                           "INSERT INTO t VALUES(3, -7, -0.25, '42abc', x'');"),
                  SQLITE_OK);
        ASSERT_TRUE(m_db.OpenDB(m_path.c_str(), false));
    }

    CQDBRecordSet All() { return m_db.ExecQuery("SELECT id, big, r, s, b FROM t ORDER BY id"); }

    std::vector<int> FetchIds(CQDBRecordSet &rs)
    {
        std::vector<int> ids;
        while (rs.Fetch())
            ids.push_back(rs.GetValueInt(0));
        return ids;
    }

    qdbtest::TempDir m_dir;
    std::string m_path;
    CQDB m_db;
};

TEST_F(RecordSet, FetchVisitsEveryRowOnceFirstIncluded)
{
    CQDBRecordSet rs = All();
    EXPECT_FALSE(rs.IsEOF());
    EXPECT_EQ(FetchIds(rs), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_FALSE(rs.Fetch());
}

TEST_F(RecordSet, MoveNextLoopVisitsTheSameRows)
{
    std::vector<int> ids;
    for (CQDBRecordSet rs = All(); !rs.IsEOF(); rs.MoveNext())
        ids.push_back(rs.GetValueInt(0));
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
}

TEST_F(RecordSet, QueryWithoutRowsIsAtItsEnd)
{
    CQDBRecordSet rs = m_db.ExecQuery("SELECT id, s FROM t WHERE id > 100");
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_FALSE(rs.Fetch());
    EXPECT_EQ(rs.GetFieldCount(), 2);
    EXPECT_EQ(rs.GetFieldName(1), "s");
}

TEST_F(RecordSet, TwoRowsFetchTrueTrueFalse)
{
    CQDBRecordSet rs = m_db.ExecQuery("SELECT id FROM t WHERE id < 3 ORDER BY id");
    EXPECT_TRUE(rs.Fetch());
    EXPECT_EQ(rs.GetValueInt(0), 1) << "the first Fetch does not step";
    EXPECT_TRUE(rs.Fetch());
    EXPECT_EQ(rs.GetValueInt(0), 2);
    EXPECT_FALSE(rs.Fetch());
}

TEST_F(RecordSet, TypedReadsByIndexAndByName)
{
    CQDBRecordSet rs = All();
    EXPECT_EQ(rs.GetFieldType(0), 1);
    EXPECT_EQ(rs.GetFieldType(2), 2);
    EXPECT_EQ(rs.GetFieldType(3), 3);
    EXPECT_EQ(rs.GetFieldType(4), 4);
    EXPECT_EQ(rs.GetValueInt(0), 1);
    EXPECT_EQ(rs.GetValueInt64(1), 1099511627776LL);
    EXPECT_EQ(rs.GetValueInt64("BIG"), 1099511627776LL);
    EXPECT_DOUBLE_EQ(rs.GetValueDouble(2), 2.5);
    EXPECT_DOUBLE_EQ(rs.GetValueDouble("R"), 2.5);
    EXPECT_EQ(rs.GetValueText(3), "one");
    EXPECT_EQ(rs.GetValueText("S"), "one");
    EXPECT_EQ(rs.GetValueInt("Id"), 1);
    EXPECT_FALSE(rs.IsFieldNull(3));
    int size = -1;
    const auto *bytes = static_cast<const unsigned char *>(rs.GetValueBlob(4, size));
    ASSERT_EQ(size, 3);
    EXPECT_EQ(std::memcmp(bytes, "\x00\xFF\x10", 3), 0);
    size = -1;
    EXPECT_EQ(rs.GetValueBlob("b", size), bytes);
    EXPECT_EQ(size, 3);
}

TEST_F(RecordSet, NullReadsAsZeroAndEmpty)
{
    CQDBRecordSet rs = m_db.ExecQuery("SELECT big, r, s, b FROM t WHERE id = 2");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rs.GetFieldType(i), 5);
        EXPECT_TRUE(rs.IsFieldNull(i));
    }
    EXPECT_TRUE(rs.IsFieldNull("s"));
    EXPECT_EQ(rs.GetValueInt(0), 0);
    EXPECT_EQ(rs.GetValueInt64(0), 0);
    EXPECT_EQ(rs.GetValueDouble(1), 0.0);
    EXPECT_EQ(rs.GetValueText(2), "");
    EXPECT_EQ(rs.GetValueInt(2), 0);
    int size = -1;
    EXPECT_EQ(rs.GetValueBlob(3, size), nullptr);
    EXPECT_EQ(size, 0);
}

TEST_F(RecordSet, EngineConversions)
{
    CQDBRecordSet rs = m_db.ExecQuery("SELECT s, r, b, 'x' || char(0) || 'y' FROM t WHERE id = 3");
    EXPECT_EQ(rs.GetValueInt(0), 42) << "text that starts with a number";
    EXPECT_EQ(rs.GetValueText(1), "-0.25");
    EXPECT_EQ(rs.GetValueInt(1), 0);
    int size = -1;
    rs.GetValueBlob(2, size);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(rs.GetValueText(3), "x") << "text ends at its first zero byte";
}

TEST_F(RecordSet, TextIsConvertedToTheAnsiCodePage)
{
    // 한글 and 똠 in UTF-8, stored raw.
    RawDb(m_path).Exec("INSERT INTO t(id, s) VALUES(9, '\xED\x95\x9C\xEA\xB8\x80\xEB\x98\xA0')");
    const struct {
        UINT codePage;
        const char *expected;
    } cases[] = {{949, "\xC7\xD1\xB1\xDB\x8C\x63"},
                 {65001, "\xED\x95\x9C\xEA\xB8\x80\xEB\x98\xA0"},
                 {1252, "???"},
                 {12345, ""}}; // no converter: the conversion cannot start
    for (const auto &c : cases) {
        qdbtest::CodePageScope codePage(c.codePage);
        CQDBRecordSet rs = m_db.ExecQuery("SELECT s FROM t WHERE id = 9");
        EXPECT_EQ(rs.GetValueText(0), c.expected) << "code page " << c.codePage;
    }
}

// Under a double-byte page a text's leading ASCII is kept as it is and the
// rest converted: the whole text comes out as the UTF-16 route gives it,
// whatever follows the ASCII (broken or cut UTF-8, a tag character, a
// character the page lacks) and however long the text is. Stored raw, read
// through the cursor, page after page on one connection.
TEST_F(RecordSet, DoubleByteTextsAfterAsciiMatchTheUtf16Route)
{
    const std::string korean = "\xEB\xB6\x80\xED\x92\x88"; // 부품
    const std::vector<std::string> texts = {
        "part 12 " + korean,
        "sixteen ASCII by" + korean + " and ASCII after",
        "cut at the end \xE4\xB8",
        "ab\xF3\xA0\x81\x81"
        "cd",                        // a tag character after ASCII
        "abc\xF0\x9F\x98\x80 smile", // a character no double-byte page has
        "name\xC3 then ASCII",
        "only ASCII here",
        std::string(600, 'x') + korean, // longer than the conversion's room on the stack
        [&] {
            std::string many;
            for (int i = 0; i < 300; ++i)
                many += korean;
            return "k" + many + "\xFF";
        }(),
    };
    RawDb raw(m_path);
    sqlite3_stmt *insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw.handle(), "INSERT INTO t(id, s) VALUES(?, ?)", -1, &insert, nullptr), SQLITE_OK);
    for (size_t i = 0; i < texts.size(); ++i) {
        sqlite3_bind_int(insert, 1, static_cast<int>(100 + i));
        sqlite3_bind_text(insert, 2, texts[i].data(), static_cast<int>(texts[i].size()), SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    for (UINT page : {949u, 932u, 936u, 950u}) {
        qdbtest::CodePageScope codePage(page);
        CQDBRecordSet rs = m_db.ExecQuery("SELECT s FROM t WHERE id >= 100 ORDER BY id");
        for (const std::string &text : texts) {
            ASSERT_FALSE(rs.IsEOF());
            EXPECT_EQ(std::string(rs.GetValueText(0)), qdbtest::ThroughUtf16(CP_UTF8, page, text))
                << "code page " << page << ": " << ::testing::PrintToString(text);
            rs.MoveNext();
        }
        EXPECT_TRUE(rs.IsEOF());
    }
}

TEST_F(RecordSet, FieldIndexByName)
{
    CQDBRecordSet rs = m_db.ExecQuery("SELECT id, s AS Name, s AS name FROM t");
    EXPECT_EQ(rs.GetFieldIndex("ID"), 0);
    EXPECT_EQ(rs.GetFieldIndex("nAmE"), 1) << "the first match";
    EXPECT_EQ(rs.GetFieldIndex(""), -1);
    EXPECT_EQ(rs.GetFieldIndex("missing"), -1);
    EXPECT_EQ(rs.GetFieldName(1), "Name");
}

TEST_F(RecordSet, FieldIndexComparesDoubleByteCharactersExactly)
{
    qdbtest::CodePageScope codePage(949);
    // Column names pass unconverted: 똠 (8C 63) has the trail byte 'c'.
    CQDBRecordSet rs = m_db.ExecQuery("SELECT 1 AS \"a\x8C\x63\", 2 AS \"A\x8C\x43\"");
    EXPECT_EQ(rs.GetFieldIndex("A\x8C\x63"), 0);
    EXPECT_EQ(rs.GetFieldIndex("a\x8C\x43"), 1) << "a trail byte is not a letter";
}

// The names a cursor keeps for its reads by name give the answers a walk of
// the columns gives: the first column whose name equals the one asked, in
// any order of asking and with names that differ from the columns' in letter
// case, row after row, on a cursor that was handed over, after the code page
// changed (which decides how double-byte names compare), and after the
// statement was compiled again with other columns.
TEST_F(RecordSet, ReadsByNameFindTheFirstEqualColumnWhateverChanges)
{
    {
        CQDBRecordSet rs =
            m_db.ExecQuery("SELECT id AS x, big AS Y, r AS X, s AS y, 7 AS \"a\x8C\x63\" FROM t ORDER BY id");
        const struct {
            const char *name;
            int index;
        } asked[] = {{"x", 0}, {"Y", 1},  {"X", 0},   {"y", 1},         {"Y", 1}, {"x", 0},
                     {"", -1}, {"z", -1}, {"xx", -1}, {"A\x8C\x63", 4}, {"x", 0}, {"Y", 1}};
        for (int row = 0; row < 2; ++row, rs.MoveNext())
            for (const auto &a : asked)
                EXPECT_EQ(rs.GetFieldIndex(a.name), a.index) << a.name << " in row " << row;
        CQDBRecordSet moved(rs);
        EXPECT_EQ(moved.GetFieldIndex("y"), 1);
        EXPECT_EQ(moved.GetValueInt(CString("X")), moved.GetValueInt(0));
        {
            // Under 949 the name's C3 61 is one double-byte character, not a letter 'a' after C3.
            CQDBRecordSet names = m_db.ExecQuery("SELECT 1 AS \"\xC3\x61\", 2 AS \"\xC3\x41\"");
            EXPECT_EQ(names.GetFieldIndex("\xC3\x41"), 0) << "code page 65001: the letters fold";
            qdbtest::CodePageScope codePage(949);
            EXPECT_EQ(names.GetFieldIndex("\xC3\x41"), 1) << "949: the double-byte characters differ";
        }
    } // the cursors end: another connection may write
    // A cursor stepped past its end runs its query again, compiled anew when
    // another connection changed the view it reads: as many columns, other names.
    ASSERT_EQ(RawDb(m_path).Exec("CREATE VIEW v AS SELECT id AS old FROM t"), SQLITE_OK);
    CQDBRecordSet view = m_db.ExecQuery("SELECT * FROM v");
    EXPECT_EQ(view.GetFieldIndex("old"), 0);
    while (!view.IsEOF())
        view.MoveNext();
    ASSERT_EQ(RawDb(m_path).Exec("DROP VIEW v; CREATE VIEW v AS SELECT id AS new FROM t"), SQLITE_OK);
    view.MoveNext();
    ASSERT_FALSE(view.IsEOF());
    EXPECT_EQ(view.GetFieldName(0), "new");
    EXPECT_EQ(view.GetFieldIndex("new"), 0);
    EXPECT_EQ(view.GetFieldIndex("old"), -1);
}

// Every read of the cursor, by index and by name where both exist.
struct Read {
    const char *name;
    std::function<void(const CQDBRecordSet &, int)> byIndex;
    std::function<void(const CQDBRecordSet &, const CString &)> byName;
};

const std::vector<Read> &Reads()
{
    static const std::vector<Read> reads = {
        {"GetFieldName", [](const CQDBRecordSet &rs, int i) { rs.GetFieldName(i); }, nullptr},
        {"GetFieldType", [](const CQDBRecordSet &rs, int i) { rs.GetFieldType(i); }, nullptr},
        {"IsFieldNull", [](const CQDBRecordSet &rs, int i) { rs.IsFieldNull(i); },
         [](const CQDBRecordSet &rs, const CString &n) { rs.IsFieldNull(n); }},
        {"GetValueText", [](const CQDBRecordSet &rs, int i) { rs.GetValueText(i); },
         [](const CQDBRecordSet &rs, const CString &n) { rs.GetValueText(n); }},
        {"GetValueInt", [](const CQDBRecordSet &rs, int i) { rs.GetValueInt(i); },
         [](const CQDBRecordSet &rs, const CString &n) { rs.GetValueInt(n); }},
        {"GetValueInt64", [](const CQDBRecordSet &rs, int i) { rs.GetValueInt64(i); },
         [](const CQDBRecordSet &rs, const CString &n) { rs.GetValueInt64(n); }},
        {"GetValueDouble", [](const CQDBRecordSet &rs, int i) { rs.GetValueDouble(i); },
         [](const CQDBRecordSet &rs, const CString &n) { rs.GetValueDouble(n); }},
        {"GetValueBlob",
         [](const CQDBRecordSet &rs, int i) {
             int size;
             rs.GetValueBlob(i, size);
         },
         [](const CQDBRecordSet &rs, const CString &n) {
             int size;
             rs.GetValueBlob(n, size);
         }},
    };
    return reads;
}

TEST_F(RecordSet, ReadsCheckTheStatement)
{
    CQDBRecordSet empty;
    EXPECT_TRUE(empty.IsEOF());
    EXPECT_FALSE(empty.Fetch());
    for (const Read &read : Reads()) {
        EXPECT_TRUE(Raises([&] { read.byIndex(empty, 0); }, -1, kNullStatement)) << read.name;
        if (read.byName) {
            EXPECT_TRUE(Raises([&] { read.byName(empty, "id"); }, -1, kNullStatement)) << read.name << " by name";
        }
    }
    EXPECT_TRUE(Raises([&] { empty.GetFieldCount(); }, -1, kNullStatement));
    EXPECT_TRUE(Raises([&] { empty.GetFieldIndex("id"); }, -1, kNullStatement));
    EXPECT_TRUE(Raises([&] { empty.MoveNext(); }, -1, kNullStatement));
    EXPECT_TRUE(Raises([] { CQDBRecordSet(nullptr, false); }, -1, kNullStatement));
}

TEST_F(RecordSet, ReadsCheckTheColumnIndex)
{
    CQDBRecordSet rs = All();
    for (const Read &read : Reads()) {
        for (int index : {-1, 5, 1000})
            EXPECT_TRUE(Raises([&] { read.byIndex(rs, index); }, -1, kOutOfRange)) << read.name << " " << index;
        if (read.byName) {
            EXPECT_TRUE(Raises([&] { read.byName(rs, "nowhere"); }, -1, kOutOfRange)) << read.name << " by name";
        }
    }
    EXPECT_EQ(rs.GetValueInt(0), 1) << "a refused read leaves the cursor where it was";
}

TEST_F(RecordSet, CopyTransfersTheStatement)
{
    CQDBRecordSet source = All();
    ASSERT_TRUE(source.Fetch());
    CQDBRecordSet copy(source);
    EXPECT_FALSE(source.IsEOF()) << "the source keeps its flags";
    EXPECT_TRUE(Raises([&] { source.GetValueInt(0); }, -1, kNullStatement));
    EXPECT_EQ(copy.GetValueInt(0), 1);
    // The copy took the "row handed out" flag too, so it goes on with row 2.
    ASSERT_TRUE(copy.Fetch());
    EXPECT_EQ(copy.GetValueInt(0), 2);
}

TEST_F(RecordSet, AssignmentFinalizesTheTargetsStatement)
{
    CQDBRecordSet target = m_db.ExecQuery("SELECT s FROM t ORDER BY id");
    {
        CQDBRecordSet source = All();
        source.MoveNext();
        target = source;
        EXPECT_TRUE(Raises([&] { source.GetFieldCount(); }, -1, kNullStatement));
    }
    EXPECT_EQ(target.GetValueInt(0), 2) << "continues from the source's row";
    EXPECT_EQ(target.GetFieldCount(), 5);
    target = target;
    EXPECT_EQ(target.GetValueInt(0), 2);
    target = CQDBRecordSet();
    m_db.CloseDB(); // no statement of the connection is left
    EXPECT_FALSE(m_db.IsOpen());
}

TEST_F(RecordSet, FinalizeReleasesTheStatement)
{
    CQDBRecordSet rs = All();
    rs.Finalize();
    EXPECT_FALSE(rs.IsEOF()) << "the end flag is left as it was";
    EXPECT_TRUE(Raises([&] { rs.GetValueInt(0); }, -1, kNullStatement));
    rs.Finalize();
    m_db.CloseDB();
    EXPECT_FALSE(m_db.IsOpen());
}

TEST_F(RecordSet, FailedStepEndsTheCursorWithTheEnginesCode)
{
    // Row 2 overflows an integer, which fails that step (rows come in rowid
    // order; sorting would compute them all in the first step).
    CQDBRecordSet rs = m_db.ExecQuery("SELECT CASE WHEN id = 2 THEN abs(-9223372036854775807 - 1) ELSE id END FROM t");
    ASSERT_TRUE(rs.Fetch());
    EXPECT_TRUE(Raises([&] { rs.Fetch(); }, 1, ""));
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_FALSE(rs.Fetch());
    EXPECT_TRUE(Raises([&] { rs.GetFieldCount(); }, -1, kNullStatement)) << "the statement is gone";
    m_db.CloseDB();
}

TEST_F(RecordSet, ExecQueryFailures)
{
    EXPECT_TRUE(Raises([&] { m_db.ExecQuery(""); }, 0, ""));
    EXPECT_TRUE(Raises([&] { m_db.ExecQuery("SELEC id FROM t"); }, 1, ""));
    EXPECT_TRUE(Raises([&] { m_db.ExecQuery("SELECT nowhere FROM t"); }, 1, ""));
    // A failed first step: a constraint violation of an INSERT run as a query.
    RawDb(m_path).Exec("CREATE UNIQUE INDEX ids ON t(id)");
    EXPECT_TRUE(Raises([&] { m_db.ExecQuery("INSERT INTO t(id) VALUES(1)"); }, 19, ""));
    m_db.CloseDB(); // nothing left behind
}

TEST_F(RecordSet, ExecScalar)
{
    EXPECT_EQ(m_db.ExecScalar("SELECT count(*) FROM t"), 3);
    EXPECT_EQ(m_db.ExecScalar("SELECT big FROM t WHERE id = 1"), 1099511627776LL);
    EXPECT_EQ(m_db.ExecScalar("SELECT big FROM t WHERE id = 2"), 0) << "NULL";
    EXPECT_EQ(m_db.ExecScalar("SELECT s FROM t WHERE id = 3"), 42) << "the leading number of a text";
    EXPECT_TRUE(Raises([&] { m_db.ExecScalar("SELECT id FROM t WHERE id > 100"); }, -1, ""));
    EXPECT_TRUE(Raises([&] { m_db.ExecScalar("CREATE TABLE u(a)"); }, -1, "")) << "no row";
    m_db.CloseDB(); // every cursor was finalized
}

TEST(Blob, HoldsItsOwnCopy)
{
    unsigned char bytes[] = {1, 2, 3, 4};
    CQDBBlob blob;
    EXPECT_EQ(blob.GetData(), nullptr);
    EXPECT_EQ(blob.GetSize(), 0u);
    blob.SetData(bytes, 4);
    bytes[0] = 9;
    ASSERT_EQ(blob.GetSize(), 4u);
    EXPECT_EQ(blob.GetData()[0], 1);

    CQDBBlob copy(blob);
    CQDBBlob assigned;
    assigned = blob;
    blob.Clean();
    EXPECT_EQ(blob.GetData(), nullptr);
    EXPECT_EQ(blob.GetSize(), 0u);
    for (const CQDBBlob *b : {&copy, &assigned}) {
        ASSERT_EQ(b->GetSize(), 4u);
        EXPECT_EQ(std::memcmp(b->GetData(), "\x01\x02\x03\x04", 4), 0);
    }
    assigned = assigned;
    EXPECT_EQ(assigned.GetSize(), 4u);
    // Setting from its own bytes keeps them.
    assigned.SetData(assigned.GetData() + 1, 2);
    ASSERT_EQ(assigned.GetSize(), 2u);
    EXPECT_EQ(std::memcmp(assigned.GetData(), "\x02\x03", 2), 0);

    assigned.SetData(bytes, 0);
    EXPECT_EQ(assigned.GetData(), nullptr);
    assigned.SetData(nullptr, 4);
    EXPECT_EQ(assigned.GetSize(), 0u);
    CQDBBlob emptyCopy(assigned);
    EXPECT_EQ(emptyCopy.GetData(), nullptr);
}

} // namespace
