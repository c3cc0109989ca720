// Record writing: every item type stored by Update and by FullAdd in its exact
// form and loaded back; the add and edit protocol; failures that write nothing;
// deleting and finding records.
#include "binding_fixture.h"

namespace {

using bindingtest::BoundTable;
using bindingtest::Raised;
using bindingtest::RawDb;
using bindingtest::Record;
using bindingtest::Texts;

// This order fixes the order of StoredForm's result, so the expected lists below must name the
// same columns in the same sequence.
const char *const kColumns[] = {"FLAG", "CH", "SH", "INN", "LO", "BIG", "FL", "DB", "TEXT", "NOTE", "SHAPE", "BLOB"};

// typeof and quote() of every column of the record with this row id.
std::vector<std::string> StoredForm(const RawDb &raw, const std::string &rowid)
{
    // typeof tells a NULL from an empty text and an integer from a real, and quote() gives the
    // exact literal: an empty text reads "TEXT text ''", a NULL blob "BLOB null NULL". Both
    // functions return text even for NULL, so the joined string never becomes NULL itself.
    std::vector<std::string> form;
    for (const char *column : kColumns)
        form.push_back(std::string(column) + " " +
                       raw.Value(std::string("SELECT typeof(") + column + ") || ' ' || quote(" + column +
                                 ") FROM T WHERE ROWID = " + rowid));
    return form;
}

// The numbers are wide enough to expose a narrowed value: -300 does not fit in 8 bits, -70000 not
// in 16 and -9000000000123 not in 32.
const std::vector<std::string> kFilledForm = {
    "FLAG integer 1", "CH integer -5", "SH integer -300", "INN integer -70000", "LO integer 123456",
    "BIG integer -9000000000123", "FL real 1.5", "DB real 0.1",
    // UTF-8 of the 949 text; the quote doubled only by quote() here.
    "TEXT text 'O''Brien \xED\x95\x9C\xEA\xB8\x80'", "NOTE text ''",
    // int 7, CString "ab" (length byte and bytes), double 2.5: little-endian, nothing around them.
    "SHAPE blob X'070000000261620000000000000440'", "BLOB blob X'0001FF'"};

// The filled record with an empty text, an empty blob and an object that
// writes nothing: the text stays an empty text, the others NULL, and every
// value after them still lands in its own column.
const std::vector<std::string> kEmptiesForm = {"FLAG integer 1",     "CH integer -5",     "SH integer -300",
                                               "INN integer -70000", "LO integer 123456", "BIG integer -9000000000123",
                                               "FL real 1.5",        "DB real 0.1",       "TEXT text ''",
                                               "NOTE text ''",       "SHAPE null NULL",   "BLOB null NULL"};

// The table writes through its own connection and raw looks at the file through a second one, so a
// check on raw sees committed data and not a write still in progress.
class WritingTest : public ::testing::Test {
protected:
    // The items must be registered before LoadDB, which creates T from them, and raw can be opened
    // once the file exists, which is why it is a pointer filled last. The zero timeout makes a
    // locked file fail at once.
    WritingTest()
    {
        table.RegisterTable("T");
        record.Register(table);
        EXPECT_TRUE(table.LoadDB(path.c_str(), true, false));
        table.GetQDB()->SetTimeout(0);
        raw = std::make_unique<RawDb>(path);
    }

    // Fills the record for an add through Update, or through FullAdd when the
    // table gets a column of its own.
    void PrepareAdd(bool fullAdd)
    {
        // EXTRA has no item, so T ends up with one column more than there are items, which is the
        // condition for the FullAdd path.
        if (fullAdd) {
            ASSERT_EQ(SQLITE_OK, raw->Exec("ALTER TABLE T ADD COLUMN EXTRA"));
        }
        // The column was added by the other connection; this call lets the table take in the new
        // field count. Every item still has its column, so nothing is rebuilt.
        ASSERT_TRUE(table.CheckAllFields());
        record.Fill();
    }

    // Binds the registered items to table F, created by create, and starts an add.
    void AddTo(const char *create)
    {
        // Reconciling comes after the CREATE because it maps the items to F's columns. A failing
        // ASSERT leaves just this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        table.RegisterTable("F");
        ASSERT_EQ(SQLITE_OK, raw->Exec(create));
        ASSERT_TRUE(table.CheckAllFields());
        ASSERT_TRUE(table.SetAdd(false));
    }

    // Declared first, so code page 949 is in force before the table and the record exist and is
    // restored after they are gone.
    qdbtest::CodePageScope codePage{949};
    qdbtest::TempDir dir;
    std::string path = dir.file("writing.qdb");
    BoundTable table;
    Record record;
    std::unique_ptr<RawDb> raw;
};

// The same record written by Update with one placeholder per item, and by
// FullAdd (used when the table has more columns than items).
struct WriteCase {
    const char *title;
    // Selects both the extra column in PrepareAdd and the method that is called.
    bool fullAdd;
    bool filled;
};

// gtest finds this by name and prints the title in its messages instead of the raw bytes of the
// struct.
void PrintTo(const WriteCase &c, std::ostream *os) { *os << c.title; }

class WriteEveryTypeTest : public WritingTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteEveryTypeTest, StoresTheExactFormAndLoadsItBack)
{
    ASSERT_NO_FATAL_FAILURE(PrepareAdd(GetParam().fullAdd));
    if (!GetParam().filled) {
        // Just these three are emptied after Fill, so the other columns show whether a skipped
        // value shifts its neighbours.
        record.text.Empty();
        record.blob.Clean();
        record.shape.writes = false;
    }
    qdbtest::MessageBoxRecorder boxes;
    ASSERT_TRUE(table.SetAdd(false));
    ASSERT_TRUE(GetParam().fullAdd ? table.FullAdd() : table.Update(-1));
    // The streamed part is evaluated on failure alone; with no box recorded, at(0) would throw.
    EXPECT_TRUE(boxes.boxes().empty()) << Texts(boxes).at(0);
    // T is new, so the first record gets row id 1.
    EXPECT_EQ(GetParam().filled ? kFilledForm : kEmptiesForm, StoredForm(*raw, "1"));

    Record loaded;
    BoundTable reader;
    reader.RegisterTable("T");
    loaded.Register(reader);
    // Leftovers planted before the load: the text must be overwritten even by an empty one, while
    // the -1 must survive when the object's column is NULL.
    loaded.text = "stale";
    loaded.shape.sides = -1;
    ASSERT_TRUE(reader.LoadDB(path.c_str(), false, false));
    ASSERT_TRUE(reader.Query());
    EXPECT_TRUE(loaded.flag);
    EXPECT_EQ(-5, loaded.ch);
    EXPECT_EQ(-300, loaded.sh);
    EXPECT_EQ(-70000, loaded.in);
    EXPECT_EQ(123456, loaded.lo);
    EXPECT_EQ(-9000000000123LL, loaded.big);
    EXPECT_EQ(1.5f, loaded.fl);
    // Exact comparison is right here: a REAL column stores the same 8-byte double, and 1.5 above
    // has an exact float form.
    EXPECT_EQ(0.1, loaded.db);
    EXPECT_EQ(std::string(record.text), std::string(loaded.text));
    EXPECT_TRUE(loaded.note.IsEmpty());
    if (!GetParam().filled) {
        EXPECT_EQ(-1, loaded.shape.sides) << "a NULL object column leaves the object alone";
        EXPECT_EQ(0u, loaded.blob.GetSize());
        return;
    }
    EXPECT_EQ(7, loaded.shape.sides);
    EXPECT_EQ("ab", std::string(loaded.shape.label));
    EXPECT_EQ(2.5, loaded.shape.size);
    ASSERT_EQ(3u, loaded.blob.GetSize());
    EXPECT_EQ(0xFF, loaded.blob.GetData()[2]);
}

INSTANTIATE_TEST_SUITE_P(Writing, WriteEveryTypeTest,
                         ::testing::Values(WriteCase{"Update", false, true}, WriteCase{"UpdateEmpties", false, false},
                                           WriteCase{"FullAdd", true, true}, WriteCase{"FullAddEmpties", true, false}),
                         [](const ::testing::TestParamInfo<WriteCase> &info) { return std::string(info.param.title); });

// The callback is a plain function and has no object to report to, so it leaves its count and last
// value in globals. A test must reset the count first; -1 means no call has come yet.
int g_notices = 0;
int g_lastNotice = -1;
void Notice(int value)
{
    ++g_notices;
    g_lastNotice = value;
}

TEST_F(WritingTest, AnAddPutsTheCursorOnTheNewRecord)
{
    record.Fill();
    ASSERT_TRUE(table.SetAdd(false));
    ASSERT_TRUE(table.Update(-1));
    ASSERT_TRUE(table.Query());
    // Set after the first add and the query, so that the single notice counted below belongs to
    // the second add.
    table.m_pfnNotify = Notice;
    g_notices = 0;
    record.in = 2;
    ASSERT_TRUE(table.SetAdd(false));
    // While an add is pending, neither a second add nor an edit can start, and both refusals leave
    // the first add in place for Update.
    EXPECT_FALSE(table.SetAdd(false)) << "already adding";
    EXPECT_FALSE(table.SetEdit());
    ASSERT_TRUE(table.Update(-1));
    EXPECT_EQ(1, g_notices);
    EXPECT_EQ(0, g_lastNotice);
    // The count goes from 1 to 2 and the cursor to position 2 without a new Query: the added
    // record is appended to the loaded list.
    EXPECT_EQ(2, table.GetQueryRecordCount());
    EXPECT_EQ(2u, table.GetCurRecordPos());
    EXPECT_EQ(table.GetQDB()->GetLastInsertedRecordIndex(), table.GetCurRecordRowID());
    EXPECT_EQ(0, table.m_nEditMode);
    EXPECT_EQ(0, table.m_nEditRowID);
    EXPECT_EQ("2", raw->Value("SELECT INN FROM T WHERE ROWID = " + std::to_string(table.GetCurRecordRowID())));
}

// The connection keeps the insert compiled from one add to the next: every add
// still writes only its own values (an object that writes nothing and an empty
// blob are NULL, not the previous record's), moves in between load the right
// record, and the connection closes as before.
TEST_F(WritingTest, AddsInARowEachStoreTheirOwnValues)
{
    record.Fill();
    ASSERT_TRUE(table.SetAdd(false));
    ASSERT_TRUE(table.Update(-1));
    // Emptied between two adds that share the kept statement; a parameter left bound from the
    // first would show up in row 2.
    record.text.Empty();
    record.blob.Clean();
    record.shape.writes = false;
    ASSERT_TRUE(table.SetAdd(false));
    ASSERT_TRUE(table.Update(-1));
    EXPECT_EQ(kFilledForm, StoredForm(*raw, "1"));
    EXPECT_EQ(kEmptiesForm, StoredForm(*raw, "2"));

    // Query loads the first record into the same variables, which is why they are filled again
    // before the third add.
    ASSERT_TRUE(table.Query());
    EXPECT_EQ(3u, record.blob.GetSize()) << "the first record, loaded between adds";
    record.Fill();
    record.shape.writes = true;
    ASSERT_TRUE(table.SetAdd(false));
    ASSERT_TRUE(table.Update(-1));
    EXPECT_EQ(kFilledForm, StoredForm(*raw, "3"));
    // The add left the cursor on record 3, so one step back is record 2, whose blob is NULL.
    ASSERT_TRUE(table.MovePrev());
    EXPECT_EQ(0u, record.blob.GetSize()) << "the second record";

    ASSERT_TRUE(table.SetAdd(false));
    {
        // A statement held by the caller makes the close fail with 5, SQLITE_BUSY. Its destructor
        // at the end of the block removes the obstacle.
        CQDBStatement statement = table.GetQDB()->CompilePreparedQuery(" SELECT 1; ");
        EXPECT_EQ(5, Raised([&] { table.GetQDB()->CloseDB(); }).first) << "the caller's statement is alive";
    }
    // The refused close left the connection usable and the add pending. The close that follows
    // succeeds, so the kept insert does not count as a statement still in use.
    ASSERT_TRUE(table.Update(-1));
    EXPECT_EQ(qdbtest::kNothingRaised, Raised([&] { table.GetQDB()->CloseDB(); }));
    EXPECT_FALSE(table.IsDBLoaded());
    EXPECT_EQ("4", raw->Value("SELECT COUNT(*) FROM T"));
}

// The kept insert is made again for a rebuilt table, other items and another table.
TEST_F(WritingTest, AddsFollowTheItemsAndTheTableName)
{
    // Drops the fixture's items, so that F is bound to N alone.
    table.ClearItem();
    int n = 1;
    table.RegisterDataItem("N", QDBITEM_INT, &n);
    ASSERT_NO_FATAL_FAILURE(AddTo("CREATE TABLE F(N)"));
    ASSERT_TRUE(table.Update(-1));
    CString name = "named";
    table.RegisterDataItem("NAME", QDBITEM_STRING, &name);
    ASSERT_TRUE(table.CheckAllFields()); // rebuilds F with a NAME column
    n = 2;
    ASSERT_TRUE(table.SetAdd(false));
    ASSERT_TRUE(table.Update(-1));
    // G has its columns in the reverse of the walk and is a different table, so an insert kept
    // from F would be wrong in its target.
    ASSERT_EQ(SQLITE_OK, raw->Exec("CREATE TABLE G(NAME, N)"));
    table.RegisterTable("G");
    ASSERT_TRUE(table.CheckAllFields());
    n = 3;
    ASSERT_TRUE(table.SetAdd(false));
    ASSERT_TRUE(table.Update(-1));
    // Row 1 was written before F had a NAME column, so the rebuild gives it NULL; row 2 carries
    // the name. The record with 3 went to G and not to F.
    EXPECT_EQ((qdbtest::Rows{{"1", "<null>"}, {"2", "named"}}), raw->Query("SELECT N, NAME FROM F ORDER BY N"));
    EXPECT_EQ((qdbtest::Rows{{"3", "named"}}), raw->Query("SELECT N, NAME FROM G"));
}

// A derived class may rename items in place: the next add names the new columns.
TEST_F(WritingTest, AddsFollowItemsRenamedInPlace)
{
    table.ClearItem();
    int n = 1;
    CString name = "named";
    table.RegisterDataItem("N", QDBITEM_INT, &n);
    table.RegisterDataItem("NAME", QDBITEM_STRING, &name);
    ASSERT_NO_FATAL_FAILURE(AddTo("CREATE TABLE F(NAME, N)"));
    ASSERT_TRUE(table.Update(-1));
    // The map keys stay and just the names inside are swapped: the int now belongs to column NAME
    // and the text to column N. The second add therefore stores N = "two" and NAME = 2. F's
    // columns have no type, so neither value is converted.
    table.m_mapItem["N"].strName = "NAME";
    table.m_mapItem["NAME"].strName = "N";
    ASSERT_TRUE(table.CheckAllFields());
    n = 2;
    name = "two";
    ASSERT_TRUE(table.SetAdd(false));
    ASSERT_TRUE(table.Update(-1));
    EXPECT_EQ((qdbtest::Rows{{"1", "named"}, {"two", "2"}}), raw->Query("SELECT N, NAME FROM F ORDER BY rowid"));
}

// A table whose only items are REAL and BLOB ones, beside a column of its own:
// the add starts from an empty record and fills the columns one by one.
TEST_F(WritingTest, FullAddWithoutIntegerOrTextItemsWritesTheRecord)
{
    table.ClearItem();
    double d = 2.5;
    CQDBBlob blob;
    const unsigned char bytes[] = {0x01};
    blob.SetData(bytes, 1);
    table.RegisterDataItem("D", QDBITEM_DOUBLE, &d);
    table.RegisterDataItem("B", QDBITEM_BLOB, &blob);
    // Three columns against two items send Update down the FullAdd path; EXTRA must end up NULL.
    ASSERT_NO_FATAL_FAILURE(AddTo("CREATE TABLE F(D REAL, B BLOB, EXTRA)"));
    qdbtest::MessageBoxRecorder boxes;
    ASSERT_TRUE(table.Update(-1));
    EXPECT_TRUE(boxes.boxes().empty()) << Texts(boxes).at(0);
    EXPECT_EQ((qdbtest::Rows{{"2.5", "X'01'", "NULL"}}), raw->Query("SELECT quote(D), quote(B), quote(EXTRA) FROM F"));
    EXPECT_EQ(1u, table.GetCurRecordPos());
}

// A text that cannot be converted to UTF-8 (a code page the system lacks) is
// reported, writes nothing and leaves the add pending.
struct ConversionCase {
    const char *title;
    bool fullAdd;
    // The text of the single box: the Update path shows an empty one, while FullAdd names the kind
    // of item that failed.
    const char *message;
};

void PrintTo(const ConversionCase &c, std::ostream *os) { *os << c.title; }

class ConversionFailureTest : public WritingTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(ConversionFailureTest, IsReportedAndWritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(PrepareAdd(GetParam().fullAdd));
    qdbtest::MessageBoxRecorder boxes;
    ASSERT_TRUE(table.SetAdd(false));
    {
        // The unknown code page covers just the write. It is restored before the checks, so the
        // messages are read under 949 again.
        qdbtest::CodePageScope unknown(4242);
        EXPECT_FALSE(table.Update(-1));
    }
    EXPECT_EQ((std::vector<std::string>{GetParam().message}), Texts(boxes));
    EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION), boxes.boxes().at(0).style);
    EXPECT_EQ("0", raw->Value("SELECT COUNT(*) FROM T"));
    // Mode 1 is a pending add, and row id 0 means no record was taken over, so the caller may try
    // again.
    EXPECT_EQ(1, table.m_nEditMode);
    EXPECT_EQ(0, table.m_nEditRowID);
}

INSTANTIATE_TEST_SUITE_P(
    Writing, ConversionFailureTest,
    ::testing::Values(ConversionCase{"Update", false, ""},
                      ConversionCase{"FullAdd", true, "Data item (Text) conversion error! (ANSI to UTF8)"}),
    [](const ::testing::TestParamInfo<ConversionCase> &info) { return std::string(info.param.title); });

TEST_F(WritingTest, AnEmptyRegistryRaisesAndAnUnknownModeIsReported)
{
    BoundTable empty;
    empty.RegisterTable("T");
    ASSERT_TRUE(empty.LoadDB(path.c_str(), false, false));
    const auto noItems = std::make_pair(-1, std::string("DATA ITEM is not registered. (0 items)"));
    // No add was started on this table, yet it raises instead of answering FALSE: the empty
    // registry is noticed before the edit mode.
    EXPECT_EQ(noItems, Raised([&] { empty.Update(-1); }));
    EXPECT_EQ(noItems, Raised([&] { empty.FullAdd(); }));

    qdbtest::MessageBoxRecorder boxes;
    // The modes in use are 0 for none, 1 for add and 2 for edit. A value outside them is reported
    // and left unchanged.
    table.m_nEditMode = 3;
    EXPECT_FALSE(table.Update(5));
    EXPECT_EQ((std::vector<std::string>{"Internal error."}), Texts(boxes));
    EXPECT_EQ(3, table.m_nEditMode);
}

TEST_F(WritingTest, SetAddClearsTheVariablesWhenAsked)
{
    record.Fill();
    // With true the bound variables are emptied for a new record; the other tests pass false
    // because they have already filled them.
    ASSERT_TRUE(table.SetAdd(true));
    EXPECT_EQ(0, record.in);
    EXPECT_TRUE(record.text.IsEmpty());
    // Closes the file, after which an add cannot start.
    table.Initialize();
    EXPECT_FALSE(table.SetAdd(true));
}

TEST_F(WritingTest, AddNamesItsColumnsSoAnyStoredOrderIsWrittenRight)
{
    BoundTable pair;
    int n = 5;
    CString name = "five";
    pair.RegisterTable("P");
    pair.RegisterDataItem("N", QDBITEM_INT, &n);
    pair.RegisterDataItem("NAME", QDBITEM_STRING, &name);
    ASSERT_TRUE(pair.LoadDB(path.c_str(), false, false));
    // Made after pair opened the file, so CheckAllFields has to find it. An insert by position
    // would put 5 into NAME; naming the columns keeps each value in its place.
    ASSERT_EQ(SQLITE_OK, raw->Exec("CREATE TABLE P(NAME TEXT, N INTEGER)")); // the reverse of the walk
    ASSERT_TRUE(pair.CheckAllFields());
    ASSERT_TRUE(pair.SetAdd(false));
    ASSERT_TRUE(pair.Update(-1));
    EXPECT_EQ((qdbtest::Rows{{"five", "5"}}), raw->Query("SELECT NAME, N FROM P"));
}

TEST_F(WritingTest, EditUpdatesTheRecordAtTheCursor)
{
    for (int i = 1; i <= 2; ++i) {
        record.in = i;
        ASSERT_TRUE(table.SetAdd(false));
        ASSERT_TRUE(table.Update(-1));
    }
    // The cursor follows this order, so one MoveNext after the query stands on the record with INN
    // 2.
    table.SetSortQuery("INN");
    ASSERT_TRUE(table.Query());
    ASSERT_TRUE(table.MoveNext());
    const __int64 rowid = table.GetCurRecordRowID();
    ASSERT_TRUE(table.SetEdit());
    EXPECT_EQ(rowid, table.m_nEditRowID);
    // An explicit 0 is no valid row id and is refused, with the edit still pending. The -1 below
    // stands for the row SetEdit noted.
    EXPECT_FALSE(table.Update(0)) << "no row to edit";
    record.text = "edited";
    ASSERT_TRUE(table.Update(-1));
    EXPECT_EQ((qdbtest::Rows{{"1", ""}, {"2", "edited"}}), raw->Query("SELECT INN, TEXT FROM T ORDER BY INN"));
    EXPECT_EQ(0, table.m_nEditMode);
    EXPECT_FALSE(table.Update(-1)) << "nothing pending";
}

TEST_F(WritingTest, AFailedAddIsReportedAndStaysPending)
{
    // Both adds use the same INN, so this index lets the first through and rejects the second.
    ASSERT_EQ(SQLITE_OK, raw->Exec("CREATE UNIQUE INDEX ONE_INN ON T(INN)"));
    ASSERT_TRUE(table.SetAdd(false));
    ASSERT_TRUE(table.Update(-1));
    qdbtest::MessageBoxRecorder boxes;
    ASSERT_TRUE(table.SetAdd(false));
    EXPECT_FALSE(table.Update(-1));
    EXPECT_EQ((std::vector<std::string>{"Abort due to contraint violation."}), Texts(boxes));
    EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION), boxes.boxes().at(0).style);
    // Still in add mode, so changing the value that clashed and calling Update again is enough,
    // with no second SetAdd.
    EXPECT_EQ(1, table.m_nEditMode);
    record.in = 9;
    EXPECT_TRUE(table.Update(-1)) << "the caller can retry";
    EXPECT_EQ("2", raw->Value("SELECT COUNT(*) FROM T"));
}

// A commit the engine refuses (a reader holds the file) writes nothing.
class RefusedCommitTest : public WritingTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RefusedCommitTest, WritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(PrepareAdd(GetParam()));
    RawDb reader(path);
    // The shared lock stays until COMMIT: the table can do its insert but not commit it.
    ASSERT_EQ(SQLITE_OK, reader.Exec("BEGIN; SELECT * FROM T;"));
    qdbtest::MessageBoxRecorder boxes;
    ASSERT_TRUE(table.SetAdd(false));
    EXPECT_FALSE(table.Update(-1));
    EXPECT_EQ((std::vector<std::string>{"The database file is locked."}), Texts(boxes));
    // The lock has to go before the retry below, which would otherwise be refused in the same way.
    ASSERT_EQ(SQLITE_OK, reader.Exec("COMMIT"));
    EXPECT_EQ("0", raw->Value("SELECT COUNT(*) FROM T"));
    EXPECT_EQ(1, table.m_nEditMode);
    // The insert had already given out a row id before the commit failed; the 0 shows that none is
    // remembered for a record that does not exist.
    EXPECT_EQ(0, table.m_nEditRowID);

    ASSERT_TRUE(table.Update(-1)) << "a retry writes the record once";
    // The row id is looked up instead of presumed; the count of 1 then shows that the refused
    // attempt left no second copy.
    EXPECT_EQ(kFilledForm, StoredForm(*raw, raw->Value("SELECT MAX(ROWID) FROM T")));
    EXPECT_EQ("1", raw->Value("SELECT COUNT(*) FROM T"));
}

INSTANTIATE_TEST_SUITE_P(Writing, RefusedCommitTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool> &info) {
    return std::string(info.param ? "FullAdd" : "Update");
});

TEST_F(WritingTest, AFullAddFailingAfterItsInsertLeavesNoPartialRecord)
{
    table.ClearItem();
    int n = 1;
    double positive = -1;
    table.RegisterDataItem("N", QDBITEM_INT, &n);
    table.RegisterDataItem("D", QDBITEM_DOUBLE, &positive);
    // EXTRA forces the FullAdd path. A CHECK accepts NULL, since NULL > 0 is not false, so the
    // first insert passes with D still empty. The failure comes when -1 is written to D
    // afterwards.
    ASSERT_NO_FATAL_FAILURE(AddTo("CREATE TABLE F(N INTEGER, D REAL CHECK(D > 0), EXTRA)"));
    qdbtest::MessageBoxRecorder boxes;

    EXPECT_FALSE(table.Update(-1));
    EXPECT_EQ((std::vector<std::string>{"Abort due to contraint violation."}), Texts(boxes));
    EXPECT_EQ("0", raw->Value("SELECT COUNT(*) FROM F")) << "the insert was rolled back with the update";
    EXPECT_EQ(1, table.m_nEditMode);
    EXPECT_EQ(0, table.m_nEditRowID);

    // 2.5 satisfies the CHECK, and the add is still pending, so the same call now succeeds.
    positive = 2.5;
    ASSERT_TRUE(table.Update(-1));
    EXPECT_EQ((qdbtest::Rows{{"1", "2.5", "<null>"}}), raw->Query("SELECT * FROM F"));
}

TEST_F(WritingTest, FullAddRefusesOutsideAddModeAndWhenItsInsertFails)
{
    // T has no rows yet, so a NOT NULL column without a default can be added.
    ASSERT_EQ(SQLITE_OK, raw->Exec("ALTER TABLE T ADD COLUMN EXTRA NOT NULL"));
    ASSERT_TRUE(table.CheckAllFields());
    // Called directly, FullAdd checks the mode itself and does nothing unless an add is pending.
    EXPECT_FALSE(table.FullAdd());
    ASSERT_TRUE(table.SetAdd(false));
    EXPECT_FALSE(table.FullAdd()) << "EXTRA cannot be NULL";
    EXPECT_EQ(1, table.m_nEditMode);
    EXPECT_EQ("0", raw->Value("SELECT COUNT(*) FROM T"));
}

TEST_F(WritingTest, AnObjectReadingPastItsBytesStopsTheLoadQuietly)
{
    // One byte is stored where the object first reads a four-byte int, so its data runs out at
    // once. Query still answers TRUE and shows no box.
    ASSERT_EQ(SQLITE_OK, raw->Exec("INSERT INTO T(SHAPE, INN) VALUES(x'07', 4)"));
    qdbtest::MessageBoxRecorder boxes;
    ASSERT_TRUE(table.Query());
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(WritingTest, DeleteRemovesTheEditedRecordOnly)
{
    ASSERT_EQ(SQLITE_OK, raw->Exec("INSERT INTO T(ROWID, INN) VALUES(1, 1), (2, 2), (3, 3)"));
    ASSERT_TRUE(table.Query());
    EXPECT_FALSE(table.Delete()) << "not editing";
    ASSERT_TRUE(table.MoveNext());
    // Notes row 2 as the record to delete; the call before it was refused because no edit was
    // active.
    ASSERT_TRUE(table.SetEdit());
    EXPECT_TRUE(table.Delete());
    EXPECT_EQ((qdbtest::Rows{{"1"}, {"3"}}), raw->Query("SELECT ROWID FROM T ORDER BY ROWID"));
    // Deleting ends neither the edit nor the loaded list: mode, row id, position and count stay as
    // they were, so the list still has 3 entries for 2 stored rows.
    EXPECT_EQ(2, table.m_nEditMode);
    EXPECT_EQ(2, table.m_nEditRowID);
    EXPECT_EQ(2u, table.GetCurRecordPos());
    EXPECT_EQ(3, table.GetQueryRecordCount());
}

TEST_F(WritingTest, DeleteAllTakesTheConditionOrTheFilterInEditMode)
{
    ASSERT_EQ(SQLITE_OK, raw->Exec("INSERT INTO T(INN) VALUES(1), (2), (3), (4)"));
    ASSERT_TRUE(table.Query());
    // Refused outside edit mode, even with a valid condition.
    EXPECT_FALSE(table.DeleteAll("INN = 1"));
    ASSERT_TRUE(table.SetEdit());
    EXPECT_TRUE(table.DeleteAll("INN = 1"));
    table.SetFilterQuery("INN > 2");
    // With no condition given the filter takes its place: INN > 2 removes 3 and 4, and 1 is
    // already gone, which leaves 2.
    EXPECT_TRUE(table.DeleteAll(""));
    EXPECT_EQ((qdbtest::Rows{{"2"}}), raw->Query("SELECT INN FROM T"));
    table.SetFilterQuery("");
    // With neither a condition nor a filter the whole table is emptied, so a caller must be sure
    // that one of them is set if rows are to stay.
    EXPECT_TRUE(table.DeleteAll(""));
    EXPECT_EQ("0", raw->Value("SELECT COUNT(*) FROM T"));
    EXPECT_EQ(2, table.m_nEditMode);
}

TEST_F(WritingTest, FindRecordsGivesTheMatchingRowIds)
{
    ASSERT_EQ(SQLITE_OK, raw->Exec("INSERT INTO T(ROWID, INN) VALUES(5, 1), (7, 2), (9, 2)"));
    CArray<__int64, __int64> found;
    // A marker that tells an untouched array from one that was cleared.
    found.Add(-1);
    EXPECT_FALSE(table.FindRecords("", found));
    EXPECT_EQ(1, found.GetSize()) << "an empty condition leaves the array alone";
    EXPECT_TRUE(table.FindRecords("INN = 2", found));
    // Two and not three: the earlier content is replaced, not added to. A search without a match
    // clears the array as well.
    ASSERT_EQ(2, found.GetSize());
    EXPECT_EQ(7, found[0]);
    EXPECT_EQ(9, found[1]);
    EXPECT_FALSE(table.FindRecords("INN = 3", found));
    EXPECT_EQ(0, found.GetSize());
    // A condition that is not valid SQL answers FALSE here and does not raise, so the result alone
    // cannot tell an error from no match.
    EXPECT_FALSE(table.FindRecords("NO SUCH (", found));
    EXPECT_TRUE(table.IsExistRecord("INN = 1"));
    EXPECT_FALSE(table.IsExistRecord("INN = 5"));
    table.Initialize();
    EXPECT_FALSE(table.FindRecords("INN = 2", found)) << "closed: the search ends without raising";
}

TEST_F(WritingTest, UpdateFieldDirectWritesTheTextAsUtf8)
{
    ASSERT_EQ(SQLITE_OK, raw->Exec("INSERT INTO T(ROWID, INN) VALUES(3, 1)"));
    // Works by row id with no SetEdit before it. The bytes C7 D1 are one character in code page
    // 949 and become ED 95 9C in UTF-8; the quote in the text must not end the SQL literal.
    EXPECT_TRUE(table.UpdateFieldDirect(3, "TEXT", "O'Brien \xC7\xD1"));
    EXPECT_EQ("'O''Brien \xED\x95\x9C'", raw->Value("SELECT quote(TEXT) FROM T"));
    {
        qdbtest::CodePageScope unknown(4242); // a text that cannot be converted is written empty
        // The call still answers TRUE, so the caller gets no sign that the old text was replaced
        // by an empty one.
        EXPECT_TRUE(table.UpdateFieldDirect(3, "TEXT", "lost"));
    }
    EXPECT_EQ("''", raw->Value("SELECT quote(TEXT) FROM T"));
    // Unlike FindRecords, this method lets the SQL error of an unknown column through as an
    // exception with code 1.
    EXPECT_EQ(1, Raised([&] { table.UpdateFieldDirect(3, "NO_SUCH", "x"); }).first);
}

} // namespace
