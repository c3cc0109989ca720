// Table schema and loading: opening and creating the file, the table created
// from the items, the query text, and the forwarded file operations.
#include <unistd.h>

#include "binding_fixture.h"

namespace {

using bindingtest::BoundTable;
using bindingtest::Raised;
using bindingtest::RawDb;

// Items X (INT) and Y (STRING) on table T, plus Z (DOUBLE) and AB (BLOB): the
// walk is AB, X, Y, Z.
class SchemaTest : public ::testing::Test {
protected:
    // Items are registered out of order, and one in lower case, on purpose: the tests expect the
    // walk to sort them to AB, X, Y, Z and the name z to come out as Z. No file is opened here; a
    // test that needs one calls LoadDB, which creates T from these items.
    SchemaTest() : path(dir.file("schema.qdb"))
    {
        table.RegisterTable("T");
        table.RegisterDataItem("z", QDBITEM_DOUBLE, &z);
        table.RegisterDataItem("Y", QDBITEM_STRING, &y);
        table.RegisterDataItem("X", QDBITEM_INT, &x);
        table.RegisterDataItem("AB", QDBITEM_BLOB, &ab);
    }

    // dir must stay above path and table: path is built from it in the constructor, and members
    // are destroyed in reverse order, so table goes before the directory that holds its file.
    qdbtest::TempDir dir;
    std::string path;
    BoundTable table;
    int x = 0;
    CString y;
    double z = 0;
    CQDBBlob ab;
};

TEST_F(SchemaTest, CreatingANewFileMakesTheTypedTableInWalkOrder)
{
    // The second argument asks for the file to be created, the third set to true would leave the
    // table out.
    ASSERT_TRUE(table.LoadDB(path.c_str(), true, false));
    EXPECT_TRUE(table.IsDBLoaded());
    EXPECT_EQ(path, std::string(table.GetDBPath()));

    // A second connection sees what was committed to the file, not what the table object believes.
    RawDb raw(path);
    // The value 1 is SQLite's full auto-vacuum, which has to be chosen before the first table is
    // created, so the order of steps inside LoadDB matters.
    EXPECT_EQ("1", raw.Value("PRAGMA auto_vacuum"));
    EXPECT_EQ((qdbtest::Rows{{"AB", "BLOB"}, {"X", "INTEGER"}, {"Y", "TEXT"}, {"Z", "REAL"}}),
              raw.Query("SELECT name, type FROM pragma_table_info('T')"));
    // sqlite_master keeps the column list as it was written, so the two blanks after the
    // parenthesis are part of the expected text.
    EXPECT_EQ("CREATE TABLE [T] (  AB BLOB, X INTEGER, Y TEXT, Z REAL)",
              raw.Value("SELECT sql FROM sqlite_master WHERE name = 'T'"));
}

TEST_F(SchemaTest, CreatingWithoutTableLeavesTheFileEmpty)
{
    ASSERT_TRUE(table.LoadDB(path.c_str(), true, true));
    EXPECT_EQ("0", RawDb(path).Value("SELECT COUNT(*) FROM sqlite_master"));
}

TEST_F(SchemaTest, CreatingOnAnExistingFileReplacesTheBoundTableOnly)
{
    ASSERT_TRUE(table.LoadDB(path.c_str(), true, true));
    RawDb raw(path);
    // T gets a layout unlike the items', and KEEP stands for a table that no item describes.
    ASSERT_EQ(SQLITE_OK, raw.Exec("CREATE TABLE T(OLD); INSERT INTO T VALUES(1); CREATE TABLE KEEP(A);"
                                  "INSERT INTO KEEP VALUES(2);"));
    // Asking for creation on an existing file does not start the file afresh: T is replaced and
    // loses its row, while KEEP still holds its 2.
    ASSERT_TRUE(table.LoadDB(path.c_str(), true, false));
    EXPECT_EQ((std::vector<std::string>{"AB", "X", "Y", "Z"}), raw.Columns("T"));
    EXPECT_EQ("0", raw.Value("SELECT COUNT(*) FROM T"));
    EXPECT_EQ("2", raw.Value("SELECT A FROM KEEP"));
}

TEST_F(SchemaTest, LoadRefusesEmptyAndMissingPaths)
{
    // The two refusals leave different states behind: an empty path is turned down with the
    // current file still open, but a missing file is noticed after that file has been closed.
    ASSERT_TRUE(table.LoadDB(path.c_str(), true, true));
    EXPECT_FALSE(table.LoadDB("", false, false));
    EXPECT_TRUE(table.IsDBLoaded()) << "an empty path leaves the open file open";

    EXPECT_FALSE(table.LoadDB(dir.file("missing.qdb").c_str(), false, false));
    EXPECT_FALSE(table.IsDBLoaded());
    // A plain load must not leave a new, empty file behind; access fails because the path still
    // does not exist.
    EXPECT_NE(0, access(dir.file("missing.qdb").c_str(), F_OK));
}

TEST_F(SchemaTest, GetDDLListsTheItemNamesInWalkOrder)
{
    // This text carries names without types, unlike the statement stored by CreateTable, and it
    // needs no open file. Without a table name or without items it is empty.
    EXPECT_EQ(" CREATE TABLE [T] (AB,X,Y,Z); ", std::string(table.GetDDL()));
    BoundTable unnamed;
    unnamed.RegisterDataItem("X", QDBITEM_INT, &x);
    EXPECT_TRUE(unnamed.GetDDL().IsEmpty());
    BoundTable empty;
    empty.RegisterTable("T");
    EXPECT_TRUE(empty.GetDDL().IsEmpty());
}

TEST_F(SchemaTest, CreateTableRefusesWithoutNameOrItems)
{
    ASSERT_TRUE(table.LoadDB(path.c_str(), true, true));
    BoundTable unnamed;
    unnamed.RegisterDataItem("X", QDBITEM_INT, &x);
    // unnamed never opened a file, yet the missing name is the error raised. With a name given but
    // no items, the second case below gets the other message.
    EXPECT_EQ(std::make_pair(-1, std::string("DB Schema Error! (TableName or Data Item is Empty)")),
              Raised([&] { unnamed.CreateTable(); }));
    BoundTable empty;
    empty.RegisterTable("T");
    ASSERT_TRUE(empty.LoadDB(path.c_str(), false, false));
    EXPECT_EQ(std::make_pair(-1, std::string("DATA ITEM is not registered. (0 items)")),
              Raised([&] { empty.CreateTable("T"); }));
}

TEST_F(SchemaTest, AFailedCreateKeepsTheStoredTableAndItsRows)
{
    ASSERT_TRUE(table.LoadDB(path.c_str(), true, false));
    RawDb raw(path);
    ASSERT_EQ(SQLITE_OK, raw.Exec("INSERT INTO T(X, Y) VALUES(1, 'kept')"));
    int bad = 0;
    // The blanks and the keyword NOT make this name invalid as a column definition, so the new
    // CREATE TABLE fails with SQLite's general error, code 1.
    table.RegisterDataItem("NOT A NAME", QDBITEM_INT, &bad);

    EXPECT_EQ(1, Raised([&] { table.CreateTable(); }).first);
    EXPECT_EQ("kept", raw.Value("SELECT Y FROM T WHERE X = 1"));
    // This write comes from the other connection, which would be refused if the failed create
    // still held its lock.
    EXPECT_EQ(SQLITE_OK, raw.Exec("INSERT INTO T(X) VALUES(2)")) << "no transaction left open";
}

TEST_F(SchemaTest, ACreateWhoseCommitIsRefusedKeepsTheStoredTable)
{
    ASSERT_TRUE(table.LoadDB(path.c_str(), true, false));
    // With no waiting time a busy file is answered at once instead of after a delay.
    table.GetQDB()->SetTimeout(0);
    RawDb reader(path);
    ASSERT_EQ(SQLITE_OK, reader.Exec("INSERT INTO T(X) VALUES(1)"));
    // A finished SELECT inside BEGIN keeps its shared lock until COMMIT, so the other connection
    // can prepare its changes but cannot commit them.
    ASSERT_EQ(SQLITE_OK, reader.Exec("BEGIN; SELECT * FROM T;")); // a reader holds the file

    // Code 5 is SQLITE_BUSY. It comes from the commit, so both the drop and the new table have to
    // be undone: the one row is still counted below.
    EXPECT_EQ(5, Raised([&] { table.CreateTable(); }).first);
    ASSERT_EQ(SQLITE_OK, reader.Exec("COMMIT"));
    EXPECT_EQ("1", reader.Value("SELECT COUNT(*) FROM T"));
    // The connection has nothing pending: its next write is committed at once.
    EXPECT_EQ(0, table.GetQDB()->ExecCommand(" INSERT INTO T(X) VALUES(2); "));
    EXPECT_EQ("2", reader.Value("SELECT COUNT(*) FROM T"));
}

// The flags are handed to GetQuery in this order; text is the whole statement, compared blank for
// blank.
struct QueryTextCase {
    bool rowIdOnly, where, order;
    const char *text;
};

TEST_F(SchemaTest, GetQueryBuildsTheSelect)
{
    EXPECT_TRUE(table.GetQuery(true, true, true).IsEmpty()) << "closed";
    ASSERT_TRUE(table.LoadDB(path.c_str(), true, false));
    // The setter returns the previous filter: the first call gives back the empty one, the second
    // the X>1 set just before.
    EXPECT_TRUE(table.SetFilterQuery("X>1").IsEmpty());
    EXPECT_EQ("X>1", std::string(table.SetFilterQuery("X>1")));
    EXPECT_TRUE(table.SetSortQuery("X").IsEmpty());
    EXPECT_EQ("X", std::string(table.GetSortQuery()));
    // The base text ends in a blank and each clause starts with one, which gives the two blanks
    // before WHERE or ORDER BY. The last case shows the base alone.
    for (const QueryTextCase &c : {
             QueryTextCase{true, true, true, " SELECT ROWID AS ROWID FROM [T]  WHERE X>1 ORDER BY X"},
             QueryTextCase{false, true, false, " SELECT * FROM [T]  WHERE X>1"},
             QueryTextCase{false, false, true, " SELECT * FROM [T]  ORDER BY X"},
             QueryTextCase{false, false, false, " SELECT * FROM [T] "},
         })
        EXPECT_EQ(c.text, std::string(table.GetQuery(c.rowIdOnly, c.where, c.order)));
}

TEST_F(SchemaTest, RegisterTableKeepsTheNameWhenGivenNone)
{
    // An empty name is ignored rather than stored, so the table stays bound to T.
    table.RegisterTable("");
    EXPECT_EQ("T", std::string(table.GetTableName()));
    table.RegisterTable("U");
    EXPECT_EQ("U", std::string(table.GetTableName()));
}

TEST_F(SchemaTest, ExportOntoTheOpenFileUnderAnotherPathWritesNothing)
{
    ASSERT_TRUE(table.LoadDB(path.c_str(), true, false));
    RawDb raw(path);
    ASSERT_EQ(SQLITE_OK, raw.Exec("INSERT INTO T(X) VALUES(7)"));
    const std::string link = dir.file("link.qdb");
    ASSERT_EQ(0, symlink(path.c_str(), link.c_str()));
    const std::string dotted = dir.path() + "/./schema.qdb";

    // The same file is reached by its own path, through a symbolic link and through a "/./" part,
    // so comparing path strings would miss two of them. Export answers TRUE, and the row with 7
    // must survive.
    for (const std::string &same : {path, link, dotted}) {
        EXPECT_TRUE(table.ExportDB(same.c_str())) << same;
        EXPECT_EQ("7", raw.Value("SELECT X FROM T")) << same;
    }
}

TEST_F(SchemaTest, ExportWritesAnotherFileAndPathsDifferingInCaseAreOtherFiles)
{
    ASSERT_TRUE(table.LoadDB(path.c_str(), true, false));
    ASSERT_EQ(0, table.GetQDB()->ExecCommand(" INSERT INTO T(X) VALUES(7); "));
    // Differs from the open file's name in case alone, which on a case-sensitive file system is a
    // separate file and must really be written.
    const std::string upper = dir.file("SCHEMA.qdb");
    EXPECT_TRUE(table.ExportDB(upper.c_str()));
    EXPECT_EQ("7", RawDb(upper).Value("SELECT X FROM T"));

    EXPECT_FALSE(table.ExportDB(""));
    // Initialize closes the file; export, import and compact then answer FALSE instead of raising.
    table.Initialize();
    EXPECT_FALSE(table.ExportDB(upper.c_str()));
    EXPECT_FALSE(table.ImportDB(upper.c_str()));
    EXPECT_FALSE(table.CompactDB());
}

TEST_F(SchemaTest, CompactRefusesWhileARecordIsAdded)
{
    ASSERT_TRUE(table.LoadDB(path.c_str(), true, false));
    EXPECT_TRUE(table.CompactDB());
    // A pending add blocks compaction; the successful call just before shows that nothing else
    // stands in the way.
    ASSERT_TRUE(table.SetAdd(true));
    EXPECT_FALSE(table.CompactDB());
}

TEST_F(SchemaTest, ImportCopiesTheTablesOfAnotherFile)
{
    const std::string other = dir.file("other.qdb");
    {
        // source lives in its own block so that its connection is closed before the file is
        // imported. Its T has the single column X, while the importing table's T has four.
        BoundTable source;
        source.RegisterTable("T");
        source.RegisterDataItem("X", QDBITEM_INT, &x);
        ASSERT_TRUE(source.LoadDB(other.c_str(), true, false));
        ASSERT_EQ(0, source.GetQDB()->ExecCommand(" INSERT INTO T(X) VALUES(11); "));
    }
    ASSERT_TRUE(table.LoadDB(path.c_str(), true, false));
    EXPECT_FALSE(table.ImportDB(""));
    EXPECT_TRUE(table.ImportDB(other.c_str()));
    EXPECT_EQ("11", RawDb(path).Value("SELECT X FROM T"));
}

} // namespace
