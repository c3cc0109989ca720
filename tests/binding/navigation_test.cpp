// Query into the row-id snapshot and cursor movement: states, refusals, the
// snapshot's independence from other connections, and loading errors.
#include <functional>

#include "binding_fixture.h"

namespace {

using bindingtest::BoundTable;
using bindingtest::Raised;
using bindingtest::RawDb;
using bindingtest::Texts;

// The notification is a plain function pointer and cannot carry state, so the count and the last
// value live in globals that the fixture resets for each test.
int g_notified = 0;
int g_lastNotice = -1;
void Notice(int value)
{
    ++g_notified;
    g_lastNotice = value;
}

// Table T with items N (64-bit) and NAME (text) holding three records, row ids
// 10, 20, 30 for N = 1, 2, 3.
class NavigationTest : public ::testing::Test {
protected:
    NavigationTest()
    {
        table.RegisterTable("T");
        table.RegisterDataItem("N", QDBITEM_INT64, &n);
        table.RegisterDataItem("NAME", QDBITEM_STRING, &name);
        // Loading creates table T here, so the raw connection that fills it can be opened only
        // afterwards.
        EXPECT_TRUE(table.LoadDB(path.c_str(), true, false));
        raw = std::make_unique<RawDb>(path);
        // The row ids are ten times the positions, so a mix-up of the two shows at once in the
        // State texts.
        EXPECT_EQ(SQLITE_OK, raw->Exec("INSERT INTO T(ROWID, N, NAME) VALUES(10, 1, 'one'), (20, 2, 'two'), "
                                       "(30, 3, 'three')"));
        g_notified = 0;
        g_lastNotice = -1;
    }

    // Position, row id at the cursor, end flag and the loaded N, as one text.
    std::string State()
    {
        // "2 20 - 2" reads as position 2, row id 20, not at the end, N = 2. The last number is
        // simply what the variable holds, so a test sets n to -1 beforehand to see whether a move
        // loaded anything.
        return std::to_string(table.GetCurRecordPos()) + " " + std::to_string(table.GetCurRecordRowID()) + " " +
               (table.IsEOF() ? "eof" : "-") + " " + std::to_string(n);
    }

    qdbtest::TempDir dir;
    std::string path = dir.file("navigation.qdb");
    BoundTable table;
    std::unique_ptr<RawDb> raw;
    __int64 n = 0;
    CString name;
};

TEST_F(NavigationTest, QueryLoadsTheFirstRecordOfTheSortAndNotifies)
{
    table.m_pfnNotify = Notice;
    table.SetSortQuery("N DESC");
    ASSERT_TRUE(table.Query());
    EXPECT_EQ(3, table.GetQueryRecordCount());
    // Positions count from 1. Sorted downwards, the first record is the one with row id 30.
    EXPECT_EQ("1 30 - 3", State());
    EXPECT_EQ("three", std::string(name));
    EXPECT_EQ(1, g_notified);
    EXPECT_EQ(1, g_lastNotice);
    EXPECT_EQ(2, table.GetFieldCount());
}

TEST_F(NavigationTest, AFilterMatchingNothingKeepsTheCursor)
{
    ASSERT_TRUE(table.Query());
    ASSERT_TRUE(table.MoveNext());
    table.SetFilterQuery("N > 100");
    EXPECT_EQ("2 20 - 2", State()) << "a new filter waits for the next query";
    // False stands for an empty result here, not for an error. The record count becomes 0 while
    // the position and the end flag stay.
    EXPECT_FALSE(table.Query());
    EXPECT_EQ(0, table.GetQueryRecordCount());
    EXPECT_EQ(2u, table.GetCurRecordPos());
    EXPECT_FALSE(table.IsEOF());
    // Position 2 is beyond a count of 0, so there is no row id to give.
    EXPECT_EQ(-1, table.GetCurRecordRowID()) << "the position now exceeds the count";

    table.SetFilterQuery("N >= 2");
    ASSERT_TRUE(table.Query());
    EXPECT_EQ(2, table.GetQueryRecordCount());
    // A query that finds something starts over at position 1, which is now row 20.
    EXPECT_EQ("1 20 - 2", State());
}

TEST_F(NavigationTest, MovingForwardPastTheEnd)
{
    ASSERT_TRUE(table.Query());
    std::vector<std::string> states;
    for (int i = 0; i < 3; ++i) {
        // The third move returns true although it loads nothing: it sets the end flag and leaves
        // the cursor on record 3. Code that loops on the result alone gets one extra pass with the
        // old values, so it has to ask IsEOF as well.
        EXPECT_TRUE(table.MoveNext());
        states.push_back(State());
        n = -1; // a move that loads nothing leaves this in place
    }
    // With the end flag set, a further step is refused and the state stays the same.
    EXPECT_FALSE(table.MoveNext());
    EXPECT_EQ((std::vector<std::string>{"2 20 - 2", "3 30 - 3", "3 30 eof -1"}), states);
    EXPECT_EQ("3 30 eof -1", State());
}

TEST_F(NavigationTest, MovingBackBeforeTheFirst)
{
    ASSERT_TRUE(table.Query());
    ASSERT_TRUE(table.MoveLast());
    std::vector<std::string> states;
    for (int i = 0; i < 3; ++i) {
        n = -1;
        // The third step back goes from position 1 to 0. It returns true and loads the first
        // record again, as n shows by turning from -1 to 1, but there is no row id at position 0.
        EXPECT_TRUE(table.MovePrev());
        states.push_back(State());
    }
    EXPECT_FALSE(table.MovePrev());
    EXPECT_EQ((std::vector<std::string>{"2 20 - 2", "1 10 - 1", "0 -1 - 1"}), states);
}

TEST_F(NavigationTest, MoveToZeroAndBeyondTheCount)
{
    ASSERT_TRUE(table.Query());
    ASSERT_TRUE(table.MoveLast());
    EXPECT_TRUE(table.Move(0));
    EXPECT_EQ("0 -1 - 1", State()) << "the first record is loaded, the cursor stays before it";
    n = -1;
    // A move beyond the count fails, yet it is not without effect: the cursor goes to the last
    // record and the end flag is set.
    EXPECT_FALSE(table.Move(4));
    EXPECT_EQ("3 30 eof -1", State());
    EXPECT_TRUE(table.Move(2));
    EXPECT_EQ("2 20 - 2", State()) << "a successful move clears the end flag";
}

TEST_F(NavigationTest, NothingMovesWhileClosedOrEditing)
{
    EXPECT_FALSE(table.Move(1)) << "no query yet";
    ASSERT_TRUE(table.Query());
    ASSERT_TRUE(table.SetAdd(false));
    EXPECT_FALSE(table.Move(2));
    EXPECT_FALSE(table.Query());
    // Ends the pending add by hand, without writing a record, so that SetEdit can be tried next.
    table.m_nEditMode = 0;
    ASSERT_TRUE(table.SetEdit());
    // The cursor stays on the edited record, where Delete acts.
    EXPECT_FALSE(table.MoveNext());
    EXPECT_FALSE(table.MovePrev());
    EXPECT_EQ(1u, table.GetCurRecordPos());
    EXPECT_FALSE(table.Query());

    // Initialize closes the database and puts the cursor before the first record with the end flag
    // set. The bound variables are not reset, so n is still 1 below.
    table.Initialize();
    EXPECT_FALSE(table.Query());
    EXPECT_FALSE(table.Move(1));
    EXPECT_EQ("0 -1 eof 1", State());
}

TEST_F(NavigationTest, TheSnapshotIgnoresOtherConnectionsUntilTheNextQuery)
{
    ASSERT_TRUE(table.Query());
    // One insert, one update and one delete, so the count alone would not show whether the
    // snapshot was renewed: 3 + 1 - 1 is 3 again.
    ASSERT_EQ(SQLITE_OK, raw->Exec("INSERT INTO T(ROWID, N) VALUES(40, 4); UPDATE T SET N = 22 WHERE ROWID = 20;"
                                   "DELETE FROM T WHERE ROWID = 30;"));
    EXPECT_EQ(3, table.GetQueryRecordCount());
    ASSERT_TRUE(table.MoveNext());
    EXPECT_EQ("2 20 - 22", State()) << "each move reads the row as it is now";
    n = -1;
    ASSERT_TRUE(table.MoveNext());
    // The move still returns true and gives the row id kept in the snapshot, so neither tells the
    // caller that the record is gone. The variables keep their earlier values.
    EXPECT_EQ("3 30 - -1", State()) << "a record deleted since the query loads nothing";
    ASSERT_TRUE(table.Query());
    EXPECT_EQ(3, table.GetQueryRecordCount());
    ASSERT_TRUE(table.MoveLast());
    EXPECT_EQ("3 40 - 4", State());
}

TEST_F(NavigationTest, NullColumnsLoadAsResetValues)
{
    CQDBBlob blob;
    // Both the item and its column are in place before the first query matches them, so no rebuild
    // is needed.
    table.RegisterDataItem("DATA", QDBITEM_BLOB, &blob);
    ASSERT_EQ(SQLITE_OK, raw->Exec("ALTER TABLE T ADD COLUMN DATA BLOB; UPDATE T SET NAME = NULL;"
                                   "UPDATE T SET DATA = x'0102' WHERE ROWID = 20;"));
    name = "stale";
    ASSERT_TRUE(table.Query());
    // A NULL column clears the variable; the old text must not pass for the record's own.
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(nullptr, blob.GetData());
    ASSERT_TRUE(table.MoveNext());
    ASSERT_EQ(2u, blob.GetSize());
    EXPECT_EQ(2, blob.GetData()[1]);
    ASSERT_TRUE(table.MoveNext());
    // The third record has no data. Were the blob not reset first, it would still show the two
    // bytes of the record before.
    EXPECT_EQ(0u, blob.GetSize()) << "every load starts from the reset values";
}

TEST_F(NavigationTest, AnItemWithoutAColumnIndexIsReported)
{
    ASSERT_TRUE(table.Query());
    double late = 5;
    // The query above has matched the columns already, so this item still has field index -1 when
    // the record is loaded.
    table.RegisterDataItem("LATE", QDBITEM_DOUBLE, &late); // registered after the columns were matched
    qdbtest::MessageBoxRecorder boxes;
    // An edit is opened so that the test can see whether the faulty load ends it.
    ASSERT_TRUE(table.SetEdit());
    CQDBRecordSet rs = table.GetQDB()->ExecQuery(" SELECT * FROM T WHERE ROWID = 20; ");
    table.LoadRecord(rs);
    rs.Finalize();
    EXPECT_EQ((std::vector<std::string>{"Out of range. (Field Index)"}), Texts(boxes));
    EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION), boxes.boxes().at(0).style);
    EXPECT_EQ(2, table.m_nEditMode) << "an incomplete load ends no edit";

    // Moves are refused while an edit is open, so the state is cleared by hand before the next
    // case.
    table.m_nEditMode = 0;
    table.m_nEditRowID = 0;
    // Item returns a copy, which has to be put back with SetAt. Field index 0 is in range, so the
    // load gets past the range check and meets the null address.
    QDBITEM broken = table.Item("LATE");
    broken.pData = nullptr;
    broken.nFieldIndex = 0;
    table.m_mapItem.SetAt("LATE", broken);
    boxes.clear();
    // The message box is the sole sign of the bad item; the move itself still returns true.
    ASSERT_TRUE(table.MoveNext());
    EXPECT_EQ((std::vector<std::string>{"Null data item found."}), Texts(boxes));
}

TEST_F(NavigationTest, ACompleteLoadEndsAPendingEdit)
{
    ASSERT_TRUE(table.Query());
    ASSERT_TRUE(table.SetEdit());
    CQDBRecordSet rs = table.GetQDB()->ExecQuery(" SELECT * FROM T WHERE ROWID = 30; ");
    // The record loaded is row 30 while the edit was on row 10. A load that fills every item ends
    // the edit whichever record it reads, since the variables no longer hold the edited one.
    table.LoadRecord(rs);
    EXPECT_EQ(0, table.m_nEditMode);
    EXPECT_EQ(0, table.m_nEditRowID);
    EXPECT_EQ(3, n);
}

TEST_F(NavigationTest, FieldValuesOfTheRecordAtTheCursor)
{
    // Without a record at the cursor the text is empty, whereas an index outside the columns
    // raises, as the call with 5 below shows.
    EXPECT_TRUE(table.GetFieldValueText(0).IsEmpty()) << "no record at the cursor";
    ASSERT_TRUE(table.Query());
    ASSERT_TRUE(table.MoveNext());
    EXPECT_EQ("two", std::string(table.GetFieldValueText(1)));
    EXPECT_EQ("2", std::string(table.GetFieldValueText("n")));
    EXPECT_EQ(-1, Raised([&] { table.GetFieldValueText(5); }).first);
    EXPECT_EQ("NAME", std::string(table.GetFieldName(1)));
    EXPECT_EQ(1, table.GetFieldIndex("name"));
    table.Initialize();
    EXPECT_TRUE(table.GetFieldValueText(1).IsEmpty());
}

TEST_F(NavigationTest, TheConnectionClosesAfterAWalkButNotUnderTheCallersStatements)
{
    ASSERT_TRUE(table.Query());
    // The loop runs until a move is refused, one step after the end flag was set.
    while (table.MoveNext()) {}
    EXPECT_TRUE(table.CompactDB()) << "nothing of the walk keeps the file busy";
    {
        CQDBRecordSet rs = table.GetQDB()->ExecQuery(" SELECT * FROM T; ");
        // Code 5 is SQLITE_BUSY. The refused close leaves the connection open and the table
        // loaded, so the caller can finish its statement and try again.
        EXPECT_EQ(5, Raised([&] { table.GetQDB()->CloseDB(); }).first);
        EXPECT_TRUE(table.IsDBLoaded());
    }
    ASSERT_TRUE(table.Query());
    {
        // A statement that was compiled but not run blocks the close just as a record set does.
        CQDBStatement statement = table.GetQDB()->CompilePreparedQuery(" SELECT 1; ");
        EXPECT_EQ(5, Raised([&] { table.GetQDB()->CloseDB(); }).first);
    }
    // The move works because the refused close did not take away what the table itself needs.
    ASSERT_TRUE(table.MoveNext());
    // Constructing from the table's connection takes it over, so the table counts as unloaded from
    // here on and the new owner has to close it.
    CQDB moved(*table.GetQDB()); // the connection, with what it keeps, changes hands
    EXPECT_FALSE(table.IsDBLoaded());
    moved.CloseDB();
    EXPECT_FALSE(moved.IsOpen());
}

TEST_F(NavigationTest, MovesFollowTheTableNameAndARebuild)
{
    ASSERT_EQ(SQLITE_OK, raw->Exec("CREATE TABLE U(N, NAME); INSERT INTO U VALUES(7, 'seven');"));
    ASSERT_TRUE(table.Query());
    table.RegisterTable("U");
    // The items were matched against T. Clearing the flag makes the next query match them against
    // U; otherwise the old column positions would stay in use.
    table.m_bFieldsVerified = false;
    ASSERT_TRUE(table.Query());
    EXPECT_EQ("seven", std::string(name));

    double d = 0;
    table.RegisterDataItem("D", QDBITEM_DOUBLE, &d);
    // D hashes to bucket 0, N to 10 and NAME to 13, so the rebuilt table has D in front and the
    // other two one place further on. A load that kept the earlier positions would read the wrong
    // columns.
    ASSERT_TRUE(table.CheckAllFields()); // rebuilds U with the new column first in the walk
    // The rebuild has just added the column, so the value is written afterwards and from another
    // connection.
    ASSERT_EQ(SQLITE_OK, raw->Exec("UPDATE U SET D = 1.25"));
    ASSERT_TRUE(table.Query());
    EXPECT_EQ(1.25, d);
    EXPECT_EQ(7, n);
    EXPECT_EQ("seven", std::string(name));
}

// An object item whose loading Serialize first acts on the very table that is
// loading it (once: the act's own loads read the object plainly). Its stored
// form is larger than a page, so the engine hands its bytes out of a buffer
// of the statement's own.
struct Reentrant : CObject {
    std::function<void()> act;
    // Guards against endless recursion: act may load a record, which calls Serialize on this same
    // object again.
    bool acting = false;
    int value = 0;
    // 6000 characters exceed the engine's default page of 4096 bytes.
    CString padding = CString('p', 6000);

    void Serialize(CArchive &ar) override
    {
        if (ar.IsStoring()) {
            ar << value << padding;
            return;
        }
        // The act runs before anything is read from the archive, the moment at which a shared
        // statement or buffer would do the most harm to the bytes still to come.
        if (act && !acting) {
            acting = true;
            act();
            acting = false;
        }
        // Reads the outer record last, so it overwrites whatever the act left in the object.
        ar >> value >> padding;
    }
};

struct ReentryCase {
    const char *title;
    // A plain function pointer accepts lambdas without captures, so the table and the variables
    // are handed in as parameters.
    void (*act)(CQDBTable &table, __int64 &n, Reentrant &object);
    // Shows whether the act really wrote: 3 for those that just read, 4 for the one that adds.
    long long recordsAfter;
};

void PrintTo(const ReentryCase &c, std::ostream *os) { *os << c.title; }

class ReentryTest : public ::testing::TestWithParam<ReentryCase> {};

// What the object does inside its Serialize runs on statements of its own:
// the record being loaded keeps its statement and its bytes, and the load
// completes with that record's values.
TEST_P(ReentryTest, ASerializeThatUsesItsTableLeavesTheLoadWhole)
{
    qdbtest::TempDir dir;
    const std::string path = dir.file("reentry.qdb");
    BoundTable table;
    __int64 n = 0;
    Reentrant object;
    table.RegisterTable("T");
    table.RegisterDataItem("N", QDBITEM_INT64, &n);
    table.RegisterDataItem("OBJ", QDBITEM_OBJECT, &object);
    ASSERT_TRUE(table.LoadDB(path.c_str(), true, false));
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(table.SetAdd());
        n = i;
        // The values 10, 20 and 30 differ from N, so the checks can tell which record the object
        // was read from.
        object.value = 10 * i;
        ASSERT_TRUE(table.Update());
    }
    RawDb raw(path);

    // OBJ falls into bucket 2 and N into bucket 10. The order is asserted because the test proves
    // nothing about later items unless one is loaded after the object has acted.
    ASSERT_EQ("OBJ,N", table.WalkOrder()) << "N is loaded after the object";
    qdbtest::MessageBoxRecorder boxes;
    // Set after the records are stored, so the loads that follow are the first to trigger it.
    object.act = [&] { GetParam().act(table, n, object); };
    ASSERT_TRUE(table.Query());
    EXPECT_EQ((std::vector<std::string>{}), Texts(boxes));
    EXPECT_EQ(10, object.value) << "the object read its own record's bytes";
    // The act may have left 2 or 99 in n; the value 1 shows that the outer load went on with its
    // own row.
    EXPECT_EQ(1, n) << "the item after the object was read from the record being loaded";
    EXPECT_EQ(1u, table.GetCurRecordPos());
    EXPECT_EQ(GetParam().recordsAfter, raw.Scalar("SELECT COUNT(*) FROM T"));

    // Without an act the next move is an ordinary load, which shows that the table works normally
    // after the nested use.
    object.act = nullptr;
    ASSERT_TRUE(table.MoveNext());
    EXPECT_EQ(20, object.value);
    EXPECT_EQ(2, n);
    EXPECT_EQ("ok", raw.Value("PRAGMA integrity_check"));
}

INSTANTIATE_TEST_SUITE_P(
    Navigation, ReentryTest,
    ::testing::Values(ReentryCase{"MoveNext", [](CQDBTable &table, __int64 &, Reentrant &) { table.MoveNext(); }, 3},
                      ReentryCase{"Query", [](CQDBTable &table, __int64 &, Reentrant &) { table.Query(); }, 3},
                      ReentryCase{"Add",
                                  [](CQDBTable &table, __int64 &n, Reentrant &object) {
                                      table.SetAdd();
                                      // Both 99s go into the new record and must be gone again
                                      // when the outer load ends with 1 and 10.
                                      n = 99;
                                      object.value = 99;
                                      EXPECT_TRUE(table.Update());
                                  },
                                  4}),
    [](const ::testing::TestParamInfo<ReentryCase> &info) { return std::string(info.param.title); });

} // namespace
