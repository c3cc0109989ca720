// Schema reconciliation: the stored table matched against the items, and the
// rebuild in one transaction that keeps common data and row ids.
#include <filesystem>

#include "binding_fixture.h"

namespace {

using bindingtest::BoundTable;
using bindingtest::Raised;
using bindingtest::RawDb;

// A file holding table T made by someone else (columns and rows given as SQL),
// opened by a table binding items A, B and, when asked, D. Walk order: D, A, B.
class ReconcileTest : public ::testing::Test {
protected:
    void Store(const std::string &sql)
    {
        ASSERT_TRUE(table.LoadDB(path.c_str(), true, true));
        ASSERT_EQ(SQLITE_OK, raw->Exec(sql));
        table.GetQDB()->SetTimeout(0);
    }

    void Bind(bool withD)
    {
        table.RegisterDataItem("A", QDBITEM_INT, &a);
        table.RegisterDataItem("B", QDBITEM_STRING, &b);
        if (withD)
            table.RegisterDataItem("D", QDBITEM_DOUBLE, &d);
    }

    qdbtest::TempDir dir;
    std::string path = dir.file("reconcile.qdb");
    BoundTable table;
    std::unique_ptr<RawDb> raw = [this] {
        BoundTable creator;
        EXPECT_TRUE(creator.LoadDB(path.c_str(), true, true));
        return std::make_unique<RawDb>(path);
    }();
    int a = 0;
    CString b;
    double d = 0;
};

TEST_F(ReconcileTest, NoRebuildWhenEveryItemHasAColumn)
{
    Store("CREATE TABLE T(a, b, X); INSERT INTO T VALUES(1, 'one', 'x');");
    table.RegisterTable("T");
    Bind(false);
    const std::string before = raw->Value("SELECT sql FROM sqlite_master WHERE name = 'T'");

    EXPECT_TRUE(table.CheckAllFields());
    EXPECT_TRUE(table.m_bFieldsVerified);
    EXPECT_EQ(3, table.GetFieldCount());
    EXPECT_EQ(0, table.Item("A").nFieldIndex);
    EXPECT_EQ(1, table.Item("B").nFieldIndex);
    EXPECT_EQ(before, raw->Value("SELECT sql FROM sqlite_master WHERE name = 'T'"));
    EXPECT_EQ("x", raw->Value("SELECT X FROM T"));
}

TEST_F(ReconcileTest, AMissingTableIsCreatedTyped)
{
    Store("");
    table.RegisterTable("T");
    Bind(true);
    EXPECT_TRUE(table.CheckAllFields());
    EXPECT_TRUE(table.m_bFieldsVerified);
    EXPECT_EQ((qdbtest::Rows{{"D", "REAL"}, {"A", "INTEGER"}, {"B", "TEXT"}}),
              raw->Query("SELECT name, type FROM pragma_table_info('T')"));
}

TEST_F(ReconcileTest, ARebuildKeepsCommonDataAndRowIdsAndDropsTheRest)
{
    Store("CREATE TABLE T(A, X, B);"
          "INSERT INTO T(ROWID, A, X, B) VALUES(5, 1, 'gone', 'one'), (9, 2, 'gone', 'two');");
    table.RegisterTable("T");
    Bind(true);

    EXPECT_TRUE(table.CheckAllFields());
    EXPECT_FALSE(table.m_bFieldsVerified) << "the next run confirms the rebuilt table";
    EXPECT_EQ((qdbtest::Rows{{"D", ""}, {"A", ""}, {"B", ""}}),
              raw->Query("SELECT name, type FROM pragma_table_info('T')"));
    EXPECT_EQ((qdbtest::Rows{{"5", "<null>", "1", "one"}, {"9", "<null>", "2", "two"}}),
              raw->Query("SELECT ROWID, D, A, B FROM T ORDER BY ROWID"));
    EXPECT_EQ("0", raw->Value("SELECT COUNT(*) FROM sqlite_temp_master"));
    EXPECT_EQ(3, table.GetFieldCount());
    EXPECT_EQ(0, table.Item("D").nFieldIndex);
    EXPECT_EQ(1, table.Item("A").nFieldIndex);
    EXPECT_EQ(2, table.Item("B").nFieldIndex);

    const std::string rebuilt = raw->Value("SELECT sql FROM sqlite_master WHERE name = 'T'");
    EXPECT_TRUE(table.CheckAllFields());
    EXPECT_TRUE(table.m_bFieldsVerified);
    EXPECT_EQ(rebuilt, raw->Value("SELECT sql FROM sqlite_master WHERE name = 'T'"));
}

TEST_F(ReconcileTest, QueryAfterARebuildLoadsTheKeptRecord)
{
    Store("CREATE TABLE T(B, A); INSERT INTO T(ROWID, B, A) VALUES(42, 'kept', 3);");
    table.RegisterTable("T");
    Bind(true);
    d = 9.5;
    ASSERT_TRUE(table.Query());
    EXPECT_EQ(42, table.GetCurRecordRowID());
    EXPECT_EQ(3, a);
    EXPECT_EQ("kept", std::string(b));
    EXPECT_EQ(0.0, d);
}

// Stored column names come from the file: a keyword, a blank, a quote or SQL
// in a name is still that one column while the rebuild copies the table.
TEST_F(ReconcileTest, ARebuildCopiesColumnsWhoseNamesAreNoPlainIdentifiers)
{
    const std::string pwned = dir.file("pwned.db");
    Store("CREATE TABLE T(A, \"order\", \"my col\", \"it's\", \"x\"\"y\", \"1st\", "
          "\"z); ATTACH DATABASE '" +
          pwned +
          "' AS p; --\", B);"
          "INSERT INTO T(ROWID, A, \"order\", B) VALUES(5, 1, 'o', 'one'), (9, 2, 'o', 'two');");
    table.RegisterTable("T");
    Bind(true);

    EXPECT_TRUE(table.CheckAllFields());
    EXPECT_EQ((std::vector<std::string>{"D", "A", "B"}), raw->Columns("T"));
    EXPECT_EQ((qdbtest::Rows{{"5", "<null>", "1", "one"}, {"9", "<null>", "2", "two"}}),
              raw->Query("SELECT ROWID, D, A, B FROM T ORDER BY ROWID"));
    EXPECT_FALSE(std::filesystem::exists(pwned));
}

// A rebuild that fails for real leaves the table exactly as it was, and the
// connection with nothing pending.
struct FailureCase {
    const char *title;
    const char *stored;  // T's columns and rows
    const char *blocker; // run on a second connection, held during the rebuild
};

void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.title; }

class RebuildFailureTest : public ReconcileTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RebuildFailureTest, RollsBackAndAnswersFalse)
{
    Store(GetParam().stored);
    table.RegisterTable("T");
    Bind(true);
    const std::string schema = raw->Value("SELECT sql FROM sqlite_master WHERE name = 'T'");
    const auto rows = raw->Query("SELECT ROWID, * FROM T");
    RawDb blocker(path);
    ASSERT_EQ(SQLITE_OK, blocker.Exec(GetParam().blocker));

    EXPECT_FALSE(table.CheckAllFields());
    EXPECT_FALSE(table.Query());
    ASSERT_EQ(SQLITE_OK, blocker.Exec("COMMIT"));

    EXPECT_EQ(schema, raw->Value("SELECT sql FROM sqlite_master WHERE name = 'T'"));
    EXPECT_EQ(rows, raw->Query("SELECT ROWID, * FROM T"));
    EXPECT_EQ(0, table.GetQDB()->ExecCommand(" CREATE TABLE LATER(X); "));
    EXPECT_EQ("1", raw->Value("SELECT COUNT(*) FROM sqlite_master WHERE name = 'LATER'"))
        << "a later write of the connection is committed, not left pending";
}

INSTANTIATE_TEST_SUITE_P(
    Reconcile, RebuildFailureTest,
    ::testing::Values(
        // A reader keeps the commit from happening (the engine answers busy).
        FailureCase{"CommitRefused", "CREATE TABLE T(A, B); INSERT INTO T VALUES(1, 'one');",
                    "BEGIN; SELECT * FROM T;"},
        // A writer keeps the rebuild from dropping the table.
        FailureCase{"WriteLocked", "CREATE TABLE T(A, B); INSERT INTO T VALUES(1, 'one');", "BEGIN IMMEDIATE;"},
        // Nothing to copy back: no item has a stored column.
        FailureCase{"NoCommonColumn", "CREATE TABLE T(P, Q); INSERT INTO T VALUES(1, 2);", "BEGIN;"}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.title); });

TEST_F(ReconcileTest, AFilterNamingAColumnToBeAddedRaisesBeforeAnyChange)
{
    Store("CREATE TABLE T(A, B); INSERT INTO T VALUES(1, 'one');");
    table.RegisterTable("T");
    Bind(true);
    table.SetFilterQuery("D > 0");
    EXPECT_EQ(1, Raised([&] { table.CheckAllFields(); }).first);
    EXPECT_EQ(1, Raised([&] { table.Query(); }).first);
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), raw->Columns("T"));
}

TEST_F(ReconcileTest, TheCallersOpenTransactionIsLeftToTheCaller)
{
    Store("CREATE TABLE T(A, B); CREATE TABLE OTHER(V);");
    table.RegisterTable("T");
    Bind(true);
    ASSERT_EQ(0, table.GetQDB()->ExecCommand(" BEGIN; "));
    ASSERT_EQ(0, table.GetQDB()->ExecCommand(" INSERT INTO OTHER VALUES(1); "));

    EXPECT_FALSE(table.CheckAllFields()) << "the rebuild cannot begin its own transaction";
    EXPECT_EQ(0, table.GetQDB()->ExecCommand(" COMMIT; "));
    EXPECT_EQ("1", raw->Value("SELECT V FROM OTHER"));
}

// Another binding of the same file rebuilds the table under this one's feet.
// This binding notices it at its next load and maps its items to the columns
// by name again, so every value is read from and written to its own column;
// it never rebuilds inside a load, which would drop the other's column.
class RebuiltElsewhereTest : public ReconcileTest {
protected:
    void SetUp() override
    {
        Store("CREATE TABLE T(A INTEGER, B TEXT); INSERT INTO T(ROWID, A, B) VALUES(7, 42, 'forty-two');");
        table.RegisterTable("T");
        Bind(false);
        ASSERT_TRUE(table.Query());
        ASSERT_EQ(42, a);
        other.RegisterTable("T");
    }

    // The other binding, with these items (A and B are the same names).
    void RebuildElsewhere(bool withB)
    {
        other.RegisterDataItem("A", QDBITEM_INT, &otherA);
        if (withB)
            other.RegisterDataItem("B", QDBITEM_STRING, &otherB);
        other.RegisterDataItem("D", QDBITEM_INT, &otherD);
        ASSERT_TRUE(other.LoadDB(path.c_str(), false));
        ASSERT_TRUE(other.Query());
        ASSERT_EQ(SQLITE_OK, raw->Exec("UPDATE T SET D = 5"));
    }

    BoundTable other;
    int otherA = 0;
    CString otherB;
    int otherD = 0;
};

TEST_F(RebuiltElsewhereTest, LoadsAndWritesFollowTheColumnsByName)
{
    RebuildElsewhere(true);
    ASSERT_EQ((std::vector<std::string>{"D", "A", "B"}), raw->Columns("T")) << "the columns moved";

    a = 0;
    b.Empty();
    ASSERT_TRUE(table.Query());
    EXPECT_EQ(42, a);
    EXPECT_EQ("forty-two", std::string(b));
    ASSERT_TRUE(table.SetEdit());
    b = "changed";
    ASSERT_TRUE(table.Update());
    EXPECT_EQ((qdbtest::Rows{{"7", "5", "42", "changed"}}), raw->Query("SELECT ROWID, D, A, B FROM T"));

    a = 0;
    ASSERT_TRUE(table.MoveFirst());
    EXPECT_EQ(42, a) << "a move without a query follows the columns too";
    EXPECT_EQ(3, table.GetFieldCount());
}

TEST_F(RebuiltElsewhereTest, AColumnTheItemsNeedThatIsGoneFailsTheLoadAndTheWrite)
{
    RebuildElsewhere(false);
    ASSERT_EQ((std::vector<std::string>{"D", "A"}), raw->Columns("T"));
    const auto before = raw->Query("SELECT ROWID, * FROM T");

    qdbtest::MessageBoxRecorder boxes;
    b = "untouched";
    table.Query();
    EXPECT_EQ((std::vector<std::string>{"Out of range. (Field Index)"}), bindingtest::Texts(boxes));
    boxes.clear();
    ASSERT_TRUE(table.SetEdit());
    EXPECT_FALSE(table.Update());
    EXPECT_EQ(1u, boxes.boxes().size()) << "the write is refused and shown";
    EXPECT_EQ(before, raw->Query("SELECT ROWID, * FROM T"));
    EXPECT_EQ((std::vector<std::string>{"D", "A"}), raw->Columns("T")) << "no rebuild dropped the other's column";
}

TEST_F(ReconcileTest, ClosedOrEmptyRegistry)
{
    EXPECT_FALSE(table.CheckAllFields());
    Store("CREATE TABLE T(A);");
    table.RegisterTable("T");
    EXPECT_EQ(-1, Raised([&] { table.CheckAllFields(); }).first);
}

} // namespace
