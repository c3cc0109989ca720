// Opening files and loading query results into controls.

#include <filesystem>
#include <functional>

#include "store_fixture.h"

namespace gridtest {
namespace {

// The rows of the fixture's people table in name order, which is also the order they are stored
// in. Ages are texts, as cells hold text.
const Rows kPeopleByName = {{"Kim", "30"}, {"Lee", "25"}, {"O'Brien", "41"}, {"Park", "35"}};

// Answers file dialogs with a chosen path (or cancels when it is empty) and
// keeps the last dialog's settings.
struct DialogAnswer {
    // The handler is a plain function without an object of its own, so the answer and the recorded
    // settings are static and shared by all tests of this file.
    static std::string path;
    static std::string initialName, filter;
    static DWORD flags;
    static int Answer(CFileDialog &dialog)
    {
        // The settings are taken before the answer is chosen, so they are recorded for a cancelled
        // dialog too.
        initialName = dialog.GetInitialFileName().str();
        filter = dialog.GetFilter().str();
        flags = dialog.GetFlags();
        if (path.empty())
            return IDCANCEL;
        dialog.SetPathName(path.c_str());
        return IDOK;
    }
};
std::string DialogAnswer::path, DialogAnswer::initialName, DialogAnswer::filter;
DWORD DialogAnswer::flags = 0;

// Installs the answering handler for one scope and puts the previous one back at its end, also
// when an ASSERT leaves the test early. TheDefaultDialogHandlerCancels depends on this, as it runs
// with whatever handler is installed.
class DialogScope {
public:
    explicit DialogScope(const std::string &answer) : m_previous(AfxSetFileDialogHandler(&DialogAnswer::Answer))
    {
        DialogAnswer::path = answer;
    }
    ~DialogScope() { AfxSetFileDialogHandler(m_previous); }

private:
    AFX_FILEDIALOG_HANDLER m_previous;
};

TEST_F(StoreTest, AnEmptyPathAsksTheUserThroughTheFileDialog)
{
    DialogScope dialog(m_path);
    EXPECT_EQ(m_store.OpenDBFile(""), SQLITE_OK);
    EXPECT_TRUE(m_store.IsOpenDB());
    EXPECT_EQ(DialogAnswer::initialName, "*.qdb");
    EXPECT_EQ(DialogAnswer::filter, "Quarn DB Files (*.qdb)|*.qdb|All Files (*.*)|*.*||");
    EXPECT_EQ(DialogAnswer::flags, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    EXPECT_EQ(m_store.GetDBDataAll(&m_store, "people", 1, "name"), SQLITE_OK);
    EXPECT_EQ(CellsOf(m_store), kPeopleByName);
}

// Cancelling is no error: the call answers SQLITE_OK and shows no box, yet the file open before is
// closed. A caller has to ask IsOpenDB to learn whether there is a file.
TEST_F(StoreTest, ACancelledDialogLeavesNoFileOpenEvenIfOneWasOpen)
{
    Open();
    DialogScope dialog("");
    EXPECT_EQ(m_store.OpenDBFile(""), SQLITE_OK);
    EXPECT_FALSE(m_store.IsOpenDB());
    EXPECT_EQ(m_store.GetDBase(), nullptr);
    EXPECT_TRUE(m_boxes.boxes().empty());
}

TEST_F(StoreTest, TheDefaultDialogHandlerCancels)
{
    EXPECT_EQ(m_store.OpenDBFile(""), SQLITE_OK);
    EXPECT_FALSE(m_store.IsOpenDB());
}

// StoreTest is a plain fixture, so WithParamInterface is added beside it to give these tests
// GetParam, here the code page.
class OpenFailure : public StoreTest, public testing::WithParamInterface<UINT> {};

TEST_P(OpenFailure, ShowsThePathAndTheKoreanTextInTheCodePage)
{
    qdbtest::CodePageScope codePage(GetParam());
    const std::string folder = m_dir.path(); // a folder is no database file
    EXPECT_EQ(m_store.OpenDBFile(folder.c_str()), SQLITE_CANTOPEN);
    ASSERT_EQ(m_boxes.boxes().size(), 1u);
    // The box text is the path as given followed by the Korean words in the bytes of the code page
    // under test, so the expected text is converted the same way.
    EXPECT_EQ(m_boxes.boxes()[0].text, folder + InCodePage(" 파일 열기 실패 !", GetParam()));
    EXPECT_EQ(m_boxes.boxes()[0].style, MB_OK | MB_ICONSTOP);
    // The engine's handle for the failed file stays until it is closed.
    EXPECT_TRUE(m_store.IsOpenDB());
    m_store.CloseDBFile();
    EXPECT_FALSE(m_store.IsOpenDB());
}

INSTANTIATE_TEST_SUITE_P(CodePages, OpenFailure, testing::Values(949u, 65001u));

// The caller passes the path in the bytes of code page 949, while the file on disk must carry the
// UTF-8 name. Finding table t through utf8Path shows that both names lead to the same file.
TEST_F(StoreTest, AKoreanPathInCodePage949NamesTheFileInUtf8)
{
    qdbtest::CodePageScope codePage(949);
    const std::string utf8Path = m_dir.file("한글.qdb");
    ASSERT_EQ(m_store.OpenDBFile(InCodePage(utf8Path, 949).c_str()), SQLITE_OK);
    CString error;
    EXPECT_EQ(m_store.RunQueryDirect("CREATE TABLE t(a)", error, FALSE), SQLITE_OK);
    m_store.CloseDBFile();
    EXPECT_EQ(RawDb(utf8Path).Query("SELECT name FROM sqlite_master"), (Rows{{"t"}}));
}

TEST_F(StoreTest, APathLongerThan260UnitsIsOpenedWhole)
{
    std::string folder = m_dir.path();
    // Each round adds 61 characters, so a folder of 20 grows to 447 in seven rounds. Each part
    // stays at 60 characters because file systems also limit the length of a single name.
    while (folder.size() < 400)
        folder += "/" + std::string(60, 'd');
    // The folders must exist first, as SQLite creates a missing file but not a missing folder.
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/long-name.qdb";
    ASSERT_GT(path.size(), 400u);
    ASSERT_EQ(m_store.OpenDBFile(path.c_str()), SQLITE_OK);
    CString error;
    ASSERT_EQ(m_store.RunQueryDirect("CREATE TABLE t(a); INSERT INTO t VALUES(7)", error, TRUE), SQLITE_OK);
    m_store.CloseDBFile();
    EXPECT_EQ(RawDb(path).Query("SELECT a FROM t"), (Rows{{"7"}}));
}

// Makes a folder the working directory for a scope.
class WorkingDirectory {
public:
    // The old folder is read in the initialiser list, before the body changes it.
    explicit WorkingDirectory(const std::string &path) : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~WorkingDirectory() { std::filesystem::current_path(m_previous); }

private:
    std::filesystem::path m_previous;
};

TEST_F(StoreTest, ANameLikeAUriIsAPlainFileName)
{
    // A name counts as a URI only when it begins with "file:", so the names have to be relative
    // and the test runs inside the folder. RawDb below gets the full path, which begins otherwise.
    WorkingDirectory here(m_dir.path());
    // Read as URIs, these would open an in-memory database, or store.qdb read-only.
    for (const char *name : {"file:plain.qdb?mode=memory", "file:store.qdb?mode=ro"}) {
        CDBControl store;
        ASSERT_EQ(store.OpenDBFile(name), SQLITE_OK) << name;
        CString error;
        EXPECT_EQ(store.RunQueryDirect("CREATE TABLE t(a); INSERT INTO t VALUES(1)", error, TRUE), SQLITE_OK)
            << name << ": " << error.str();
        store.CloseDBFile();
        EXPECT_EQ(RawDb(m_dir.file(name)).Query("SELECT a FROM t"), (Rows{{"1"}})) << name;
    }
    // With the second name read as a URI, table t would have been tried on store.qdb; that file
    // still has only people.
    EXPECT_EQ(RawDb(m_path).Query("SELECT name FROM sqlite_master"), (Rows{{"people"}}));
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("plain.qdb")));
}

TEST_F(StoreTest, GetDBDataAllSortsByOneAndTwoOnly)
{
    // The rowids 1 to 4 become 9 to 6, which turns the stored order round. Subtracting from 10
    // keeps the new numbers clear of the old ones, so no row meets a rowid still in use during the
    // update.
    ASSERT_EQ(SQLITE_OK,
              RawDb(m_path).Exec("UPDATE people SET rowid = 10 - rowid")); // stored order: Park, O'Brien, Lee, Kim
    Open();
    const Rows byAge = {{"Lee", "25"}, {"Kim", "30"}, {"Park", "35"}, {"O'Brien", "41"}};
    const Rows stored = {{"Park", "35"}, {"O'Brien", "41"}, {"Lee", "25"}, {"Kim", "30"}};
    // 1 sorts upwards and 2 downwards; 5 and 0 add no sorting, so the rows come as stored.
    const struct {
        long order;
        Rows expected;
    } cases[] = {{1, byAge}, {2, {byAge.rbegin(), byAge.rend()}}, {5, stored}, {0, stored}};
    for (const auto &c : cases) {
        CDBControl target;
        EXPECT_EQ(m_store.GetDBDataAll(&target, "people", c.order, "age"), SQLITE_OK);
        EXPECT_EQ(CellsOf(target), c.expected) << "order " << c.order;
        EXPECT_EQ(FieldNames(), (Names{"name", "age"}));
    }
}

// The control that runs the query and the one that gets the rows differ here: the first loses its
// own rows, the second takes exactly the shape of the result.
TEST_F(StoreTest, TheControlThatRunsAQueryIsEmptiedAndATargetFilledReplacingEveryCell)
{
    Open();
    m_store.SetColumnCount(5);
    m_store.SetRowCount(7);
    CDBControl target;
    target.SetColumnCount(9);
    target.SetRowCount(9);
    // This cell lies far outside the result of 4 rows and 2 columns, so it must be gone and not
    // merely overwritten.
    target.SetStringData(8, 8, "old");
    EXPECT_EQ(m_store.GetDBDataAll(&target, "people", 1, "name"), SQLITE_OK);
    EXPECT_EQ(m_store.GetRowCount(), 0);
    EXPECT_EQ(CellsOf(target), kPeopleByName);
}

TEST_F(StoreTest, ATargetOfAnyShapeEndsWithExactlyTheResult)
{
    Open();
    // The result is 4 by 2. The shapes are an empty target, one too small, one that fits, one too
    // large both ways, and one with too few rows but too many columns.
    const struct {
        long rows, cols;
    } shapes[] = {{0, 0}, {2, 1}, {4, 2}, {6, 5}, {1, 7}};
    for (const auto &shape : shapes) {
        CDBControl target;
        target.SetColumnCount(shape.cols);
        target.SetRowCount(shape.rows);
        for (int row = 0; row < shape.rows; ++row)
            for (int col = 0; col < shape.cols; ++col)
                target.SetStringData(row, col, "stale");
        EXPECT_EQ(m_store.GetDBDataAll(&target, "people", 1, "name"), SQLITE_OK);
        EXPECT_EQ(CellsOf(target), kPeopleByName) << shape.rows << "x" << shape.cols;
        // Row 4 and column 2 are the first ones past the result, so a shape that is one too large
        // shows here.
        EXPECT_EQ(target.GetStringDB(4, 0), nullptr);
        EXPECT_EQ(target.GetStringDB(0, 2), nullptr);
    }
}

// The target starts with 6 rows and 3 columns, and after the failure it has 2 and 2: it is cut to
// the rows that arrived, not left with old cells and not emptied.
TEST_F(StoreTest, AStepFailureKeepsTheRowsLoadedSoFar)
{
    Open();
    CDBControl target;
    target.SetColumnCount(3);
    target.SetRowCount(6);
    // abs() of the smallest integer overflows at the first age over 30, the third row stored.
    EXPECT_EQ(m_store.RunQueryDirectEx("SELECT name, CASE WHEN age > 30 THEN abs(-9223372036854775807 - 1) "
                                       "ELSE age END FROM people",
                                       &target, 0),
              SQLITE_ERROR);
    EXPECT_EQ(CellsOf(target), (Rows{{"Kim", "30"}, {"Lee", "25"}}));
    EXPECT_TRUE(m_boxes.boxes().empty());
}

// A null target is allowed for GetDBDataAll: the query runs, the shared field names are replaced
// and the control's own rows go, but no cells are loaded.
TEST_F(StoreTest, ANullTargetOnlyReplacesTheFieldNames)
{
    Open();
    CDBControl::m_szFieldNameArray.RemoveAll();
    CDBControl::m_szFieldNameArray.Add("stale");
    m_store.SetRowCount(3);
    EXPECT_EQ(m_store.GetDBDataAll(nullptr, "people", 0, ""), SQLITE_OK);
    EXPECT_EQ(FieldNames(), (Names{"name", "age"}));
    EXPECT_EQ(m_store.GetRowCount(), 0);
}

// Field names and cells change only when a row arrives. With none, the target keeps the earlier
// people rows and the names stay name and age, not x, y, z. The control that runs the query still
// loses its rows but keeps its column count.
TEST_F(StoreTest, AQueryWithoutRowsLeavesTheTargetAndTheFieldNames)
{
    Open();
    CDBControl target;
    ASSERT_EQ(m_store.GetDBDataAll(&target, "people", 1, "name"), SQLITE_OK);
    ASSERT_EQ(SQLITE_OK, RawDb(m_path).Exec("CREATE TABLE vacant(x, y, z)"));
    m_store.SetColumnCount(3);
    m_store.SetRowCount(2);
    EXPECT_EQ(m_store.RunQueryDirectEx("SELECT * FROM vacant", &target, 0), SQLITE_OK);
    EXPECT_EQ(CellsOf(target), kPeopleByName);
    EXPECT_EQ(FieldNames(), (Names{"name", "age"}));
    EXPECT_EQ(m_store.GetRowCount(), 0);
    EXPECT_EQ(m_store.GetColumnCount(), 3);
    EXPECT_EQ(m_store.GetStringDB(0, 0), nullptr);
}

// The store is its own target, so a search that finds nothing leaves it empty. In the row for
// "Ki_", Ki_x comes first because the underscore sorts before the letter m.
TEST_F(StoreTest, FindDBDataMatchesExactlyOrByPrefixAndSorts)
{
    Open();
    ASSERT_EQ(SQLITE_OK, RawDb(m_path).Exec("INSERT INTO people VALUES('Kimura', 50), ('Ki_x', 1)"));
    const struct {
        const char *value;
        long order;
        const char *orderField;
        int prefix;
        Rows expected;
    } cases[] = {
        {"O'Brien", 0, "", 0, {{"O'Brien", "41"}}},
        {"Kim", 1, "age", 1, {{"Kim", "30"}, {"Kimura", "50"}}},
        {"Kim", 5, "age", 1, {{"Kimura", "50"}, {"Kim", "30"}}},                 // any order but 0 and 1 descends
        {"Ki", 2, "", 1, {{"Kimura", "50"}, {"Kim", "30"}, {"Ki_x", "1"}}},      // by the search field
        {"Ki_", 1, "name", 1, {{"Ki_x", "1"}, {"Kim", "30"}, {"Kimura", "50"}}}, // _ matches any character
        {"Nobody", 0, "", 0, {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(m_store.FindDBData("people", "name", c.value, c.order, c.orderField, c.prefix), SQLITE_OK);
        EXPECT_EQ(CellsOf(m_store), c.expected) << c.value << " order " << c.order;
    }
}

TEST_F(StoreTest, FindDBDataReportsTheEngineCodeWithoutAMessage)
{
    Open();
    EXPECT_EQ(m_store.FindDBData("missing", "name", "x", 0, "", 0), SQLITE_ERROR);
    EXPECT_TRUE(m_boxes.boxes().empty());
}

// Compares each statement as the engine gets it, blanks included. A quote in a value is doubled
// and % is added after that, so K'm searched by prefix becomes 'K''m%'.
TEST_F(StoreTest, QueriesRunTheirStatementTexts)
{
    Open();
    const struct {
        std::function<void(CDBControl &)> run;
        const char *text;
    } cases[] = {
        {[](CDBControl &s) { s.GetDBDataAll(&s, "people", 1, "name"); }, "select * from people order by name asc"},
        {[](CDBControl &s) { s.GetDBDataAll(nullptr, "people", 2, "age"); }, "select * from people order by age desc"},
        {[](CDBControl &s) { s.GetDBDataAll(&s, "people", 3, "age"); }, "select * from people"},
        {[](CDBControl &s) { s.FindDBData("people", "name", "O'Brien", 0, "", 0); },
         " SELECT * FROM [people] WHERE [name] ='O''Brien'   "},
        {[](CDBControl &s) { s.FindDBData("people", "name", "K'm", 1, "age", 1); },
         " SELECT * FROM [people] WHERE [name] LIKE('K''m%')   ORDER BY [age] ASC  "},
        {[](CDBControl &s) { s.FindDBData("people", "name", "Kim", 7, "", 0); },
         " SELECT * FROM [people] WHERE [name] ='Kim'   ORDER BY [name] DESC  "},
        {[](CDBControl &s) { s.GetDataOnFindDB("people", "name", "O'Brien", "age", 2, "age"); },
         "select * from people where name = 'O''Brien' order by age desc"},
        {[](CDBControl &s) { s.RunQueryDirectEx("SELECT name FROM people", &s, 0); }, "SELECT name FROM people"},
    };
    // The trace hangs on the engine's handle, so the file has to be open before it is made.
    StatementTrace trace(m_store.GetDBase());
    for (const auto &c : cases) {
        c.run(m_store);
        // Each case expects a list of exactly one text, so a call that ran an extra statement
        // would fail.
        EXPECT_EQ(trace.Take(), std::vector<std::string>{c.text});
    }
    EXPECT_TRUE(m_boxes.boxes().empty());
}

TEST_F(StoreTest, GetDataOnFindDBReturnsTheWantedFieldOfTheFirstMatch)
{
    Open();
    // A second Kim makes the sorting matter: downwards by age the first match is 99, upwards it is
    // 30.
    ASSERT_EQ(SQLITE_OK, RawDb(m_path).Exec("INSERT INTO people VALUES('Kim', 99)"));
    EXPECT_EQ(m_store.GetDataOnFindDB("people", "name", "O'Brien", "age", 0, ""), "41");
    EXPECT_EQ(m_store.GetDataOnFindDB("people", "name", "Kim", "age", 2, "age"), "99");
    EXPECT_EQ(m_store.GetDataOnFindDB("people", "name", "Kim", "age", 1, "age"), "30");
    // The field name of a search is kept in a static member, so it is shared by all stores and the
    // next search may replace it.
    EXPECT_EQ(CDBControl::m_szFindField, "age");
    EXPECT_EQ(m_store.GetDataOnFindDB("people", "name", "Kim", "AGE", 0, ""), ""); // names compare exactly
    EXPECT_EQ(m_store.GetDataOnFindDB("people", "name", "Nobody", "age", 0, ""), "");
    EXPECT_TRUE(m_boxes.boxes().empty());
}

TEST_F(StoreTest, AFailedOneValueSearchShowsTheStatementAndTheEngineText)
{
    Open();
    // The found text is static too. A failed search has to answer an empty text, not what an
    // earlier search left here.
    CDBControl::m_szFindData = "stale";
    EXPECT_EQ(m_store.GetDataOnFindDB("missing", "name", "x", "age", 0, ""), "");
    ASSERT_EQ(m_boxes.boxes().size(), 1u);
    EXPECT_EQ(m_boxes.boxes()[0].text,
              "Error in select statement select * from missing where name = 'x' [no such table: missing].\n");
    EXPECT_EQ(m_boxes.boxes()[0].style, MB_OK | MB_ICONSTOP);
}

// The error text is written only on failure; after a success the caller's string is as it was. The
// last argument decides only whether a box is shown, as the text is handed back either way.
TEST_F(StoreTest, RunQueryDirectReportsTheEngineTextAndShowsItOnRequest)
{
    Open();
    CString error = "untouched";
    EXPECT_EQ(m_store.RunQueryDirect("INSERT INTO people VALUES('Cho', 20)", error, TRUE), SQLITE_OK);
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(RawDb(m_path).Query("SELECT age FROM people WHERE name = 'Cho'"), (Rows{{"20"}}));

    EXPECT_EQ(m_store.RunQueryDirect("DROP TABLE missing", error, FALSE), SQLITE_ERROR);
    EXPECT_EQ(error, "no such table: missing");
    EXPECT_TRUE(m_boxes.boxes().empty());

    // Emptied so that the text compared below can come only from the next call.
    error.Empty();
    EXPECT_EQ(m_store.RunQueryDirect("SELEC 1", error, TRUE), SQLITE_ERROR);
    ASSERT_EQ(m_boxes.boxes().size(), 1u);
    EXPECT_EQ(m_boxes.boxes()[0].text, error.str());
    EXPECT_EQ(m_boxes.boxes()[0].text, "near \"SELEC\": syntax error");
    EXPECT_EQ(m_boxes.boxes()[0].style, MB_OK | MB_ICONSTOP);
}

// Unlike GetDBDataAll, this call needs a target: a null one answers 1, as a missing file does,
// even though the statement itself is good.
TEST_F(StoreTest, RunQueryDirectExNeedsAFileAndATarget)
{
    CDBControl target;
    EXPECT_EQ(m_store.RunQueryDirectEx("SELECT * FROM people", &target, 0), 1); // no file
    Open();
    EXPECT_EQ(m_store.RunQueryDirectEx("SELECT * FROM people", nullptr, 0), 1);
    EXPECT_EQ(m_store.RunQueryDirectEx("SELECT name, age * 2 AS twice FROM people ORDER BY age", &target, 1),
              SQLITE_OK);
    EXPECT_EQ(CellsOf(target), (Rows{{"Lee", "50"}, {"Kim", "60"}, {"Park", "70"}, {"O'Brien", "82"}}));
    // A column named with AS gives its alias as field name, not its expression.
    EXPECT_EQ(FieldNames(), (Names{"name", "twice"}));
}

TEST_F(StoreTest, NullValuesLoadAsEmptyText)
{
    Open();
    ASSERT_EQ(SQLITE_OK, RawDb(m_path).Exec("INSERT INTO people VALUES(NULL, NULL)"));
    EXPECT_EQ(m_store.GetDBDataAll(&m_store, "people", 0, ""), SQLITE_OK);
    // The new row gets the highest rowid and nothing sorts the result, so it is the last one
    // loaded.
    EXPECT_EQ(CellsOf(m_store).back(), (std::vector<std::string>{"", ""}));
}

TEST_F(StoreTest, WithoutAFileQueriesFailAndShowTheEngineMisuseText)
{
    EXPECT_EQ(m_store.GetDBDataAll(nullptr, "people", 0, ""), 1);
    CString error;
    EXPECT_EQ(m_store.RunQueryDirect("SELECT 1", error, TRUE), SQLITE_MISUSE);
    EXPECT_EQ(error, sqlite3_errstr(SQLITE_MISUSE));
    // Two calls fail but only one box appears: GetDBDataAll answers its code silently, and
    // RunQueryDirect was asked to show its text.
    EXPECT_EQ(m_boxes.boxes().size(), 1u);
}

// A derived control may run its own statements through the row callbacks.
class CallbackStore : public CDBControl {
public:
    int ExecWithRowCallback(const char *sql, int &rows)
    {
        // Set before each run so that the first row collects the column names anew; the names of
        // the people query would stay otherwise.
        first_row = 1;
        // The address of rows is handed to the callback as its context, where it counts the rows.
        // The caller sets it to zero first.
        return sqlite3_exec(GetDBase(), sql, &CDBControl::select_callback, &rows, nullptr);
    }
};

// The query's target is destroyed before the callback runs again, so the callback must not go on
// using a target remembered from that query. Four rows are counted and the alias years is
// collected, while the store itself stays without rows.
TEST_F(StoreTest, TheRowCallbackOutsideAQueryCountsRowsAndCollectsNamesButFillsNoControl)
{
    CallbackStore store;
    ASSERT_EQ(store.OpenDBFile(m_path.c_str()), SQLITE_OK);
    {
        // The last target of a query is gone before the callback runs.
        CDBControl target;
        ASSERT_EQ(store.GetDBDataAll(&target, "people", 1, "name"), SQLITE_OK);
    }
    int rows = 0;
    EXPECT_EQ(store.ExecWithRowCallback("SELECT age AS years FROM people", rows), SQLITE_OK);
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(FieldNames(), (Names{"years"}));
    EXPECT_EQ(store.GetRowCount(), 0);
}

} // namespace
} // namespace gridtest
