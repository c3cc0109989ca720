// Whole-file transfers: import, export, merge and compaction on real files,
// read back through the raw engine.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <qdb/qdb.h>

#include "support/raised.h"
#include "support/raw_db.h"
#include "support/test_support.h"
#include "transfer_fixture.h"

using qdbtest::Raises;
using qdbtest::RawDb;
using transfertest::FileCheck;
using transfertest::FolderEntries;
using transfertest::MakeFile;
using transfertest::TransferTest;

namespace {

TEST_F(TransferTest, ImportReplacesTablesAndAddsNewOnes)
{
    Open("CREATE TABLE A(x, y, z); INSERT INTO A VALUES (1, 2, 3); CREATE TABLE Kept(k); INSERT INTO Kept VALUES (1);");
    MakeFile(m_other,
             "CREATE TABLE A(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO A(name) VALUES ('a'), ('b'), ('c');"
             "CREATE TABLE B(v); INSERT INTO B VALUES (1), (2);");

    ASSERT_TRUE(m_db.ImportDB(m_other.c_str()));
    // A second import reuses the alias, so the first one detached it.
    ASSERT_TRUE(m_db.ImportDB(m_other.c_str()));

    FileCheck target(m_main);
    EXPECT_EQ("id,name", target.Columns("A"));
    EXPECT_EQ(3, target.Rows("A"));
    EXPECT_EQ("b", target.Text("SELECT name FROM A WHERE id = 2"));
    EXPECT_EQ(2, target.Rows("B"));
    EXPECT_EQ(1, target.Rows("Kept"));
    EXPECT_EQ("ok", target.Integrity());

    FileCheck source(m_other);
    EXPECT_EQ("id,name", source.Columns("A"));
    EXPECT_EQ(3, source.Rows("A"));
    EXPECT_EQ(2, source.Rows("B"));
    EXPECT_EQ("ok", source.Integrity());
}

TEST_F(TransferTest, ExportReplacesAnExistingFile)
{
    Open("CREATE TABLE A(id INTEGER PRIMARY KEY, v TEXT UNIQUE); INSERT INTO A(v) VALUES ('x'), ('y');"
         "CREATE INDEX AV ON A(v); CREATE TABLE B(w); INSERT INTO B VALUES (1), (2), (3);"
         "CREATE TRIGGER BT AFTER INSERT ON B BEGIN SELECT 1; END;");
    MakeFile(m_other, "CREATE TABLE Old(o); INSERT INTO Old VALUES (1);");

    ASSERT_TRUE(m_db.ExportDB(m_other.c_str()));

    FileCheck exported(m_other);
    EXPECT_EQ(0, exported.Count("table", "Old"));
    EXPECT_EQ(2, exported.Objects("table"));
    EXPECT_EQ(2, exported.Rows("A"));
    EXPECT_EQ(3, exported.Rows("B"));
    EXPECT_EQ("id,v", exported.Columns("A"));
    EXPECT_EQ(0, exported.Objects("index")) << "only rows are copied";
    EXPECT_EQ(0, exported.Objects("trigger"));
    EXPECT_EQ("ok", exported.Integrity());
    EXPECT_EQ(2, FileCheck(m_main).Rows("A"));
}

TEST_F(TransferTest, ExportWritesPathsWithQuotesAndInTheCodePage)
{
    Open("CREATE TABLE A(v); INSERT INTO A VALUES (1);");
    const std::string quoted = m_dir.file("it's here.db");
    ASSERT_TRUE(m_db.ExportDB(quoted.c_str()));
    EXPECT_EQ(1, FileCheck(quoted).Rows("A"));

    qdbtest::CodePageScope codePage(949);
    const std::string ansi = m_dir.file("\xC7\xD1\xB1\xDB.db"); // 한글 in code page 949
    ASSERT_TRUE(m_db.ExportDB(ansi.c_str()));
    EXPECT_EQ(1, FileCheck(m_dir.file("\xED\x95\x9C\xEA\xB8\x80.db")).Rows("A")) << "the file has the UTF-8 name";
    CQDB reopened;
    ASSERT_TRUE(reopened.OpenDB(m_main.c_str(), false));
    EXPECT_TRUE(reopened.ImportDB(ansi.c_str()));
}

// Deleting an open file on Linux would leave its connection writing to a file
// without a name, so the export refuses every file the library holds open,
// whatever name it is reached by.
TEST_F(TransferTest, ExportRefusesAFileHeldOpen)
{
    Open("CREATE TABLE A(v); INSERT INTO A VALUES (1), (2);");
    MakeFile(m_other, "CREATE TABLE Other(o); INSERT INTO Other VALUES (1);");
    CQDB second;
    ASSERT_TRUE(second.OpenDB(m_other.c_str(), false));
    const std::string link = m_dir.file("link.db");
    ASSERT_EQ(0, symlink(m_main.c_str(), link.c_str()));

    EXPECT_FALSE(m_db.ExportDB(m_main.c_str()));
    EXPECT_FALSE(m_db.ExportDB(link.c_str()));
    EXPECT_FALSE(m_db.ExportDB(m_other.c_str()));

    EXPECT_EQ(0, m_db.ExecCommand("INSERT INTO A VALUES (3)")) << "the connection still writes to its file";
    FileCheck own(m_main);
    EXPECT_EQ(3, own.Rows("A"));
    EXPECT_EQ("ok", own.Integrity());
    EXPECT_EQ(1, FileCheck(m_other).Rows("Other"));

    second.CloseDB();
    EXPECT_TRUE(m_db.ExportDB(m_other.c_str())) << "once closed, the file may be replaced";
    EXPECT_EQ(3, FileCheck(m_other).Rows("A"));
}

TEST_F(TransferTest, MergeAddsMissingRowsBothWaysOnce)
{
    Open("CREATE TABLE T(id, v); INSERT INTO T VALUES (1, 'a'), (2, 'b');"
         "CREATE TABLE OnlyHere(h); INSERT INTO OnlyHere VALUES (1);");
    MakeFile(m_other, "CREATE TABLE T(id, v); INSERT INTO T VALUES (2, 'b'), (3, 'c');"
                      "CREATE TABLE OnlyThere(t); INSERT INTO OnlyThere VALUES (1);");

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(m_db.MergeDB(m_other.c_str(), true));
        FileCheck here(m_main);
        EXPECT_EQ(3, here.Rows("T"));
        EXPECT_EQ(0, here.Count("table", "OnlyThere"));
        EXPECT_EQ("ok", here.Integrity());
        EXPECT_EQ(2, FileCheck(m_other).Rows("T")) << "the source is not written";
    }
    // Row (4, 'd') exists only here now: merging into the file adds 1 and 4.
    ASSERT_EQ(0, m_db.ExecCommand("INSERT INTO T VALUES (4, 'd')"));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(m_db.MergeDB(m_other.c_str(), false));
        FileCheck there(m_other);
        EXPECT_EQ(4, there.Rows("T"));
        EXPECT_EQ(1, there.Rows("OnlyThere"));
        EXPECT_EQ(0, there.Count("table", "OnlyHere"));
        EXPECT_EQ("ok", there.Integrity());
    }
}

// A copy that fails (here: a primary key already taken by another row) rolls
// back every copy of the merge, the table merged before it included.
TEST_F(TransferTest, FailedMergeAddsNothing)
{
    Open("CREATE TABLE A(a); CREATE TABLE T(id PRIMARY KEY, v); INSERT INTO T VALUES (1, 'here');");
    MakeFile(m_other, "CREATE TABLE A(a); INSERT INTO A VALUES (1), (2);"
                      "CREATE TABLE T(id, v); INSERT INTO T VALUES (1, 'there');");

    EXPECT_FALSE(m_db.MergeDB(m_other.c_str(), true));
    FileCheck here(m_main);
    EXPECT_EQ(0, here.Rows("A"));
    EXPECT_EQ(1, here.Rows("T"));

    // Neither the attachment nor the transaction was left behind.
    ASSERT_EQ(0, m_db.ExecCommand("DELETE FROM T"));
    EXPECT_TRUE(m_db.MergeDB(m_other.c_str(), true));
    EXPECT_EQ(2, here.Rows("A"));
    EXPECT_EQ(1, here.Rows("T"));
    EXPECT_EQ("ok", here.Integrity());
}

TEST_F(TransferTest, MergeWithTablesOfOtherShapesIsFalse)
{
    Open("CREATE TABLE T(a, b); INSERT INTO T VALUES (1, 2);");
    MakeFile(m_other, "CREATE TABLE T(a); INSERT INTO T VALUES (5);");
    EXPECT_FALSE(m_db.MergeDB(m_other.c_str(), true));
    EXPECT_FALSE(m_db.MergeDB(m_other.c_str(), false));
    EXPECT_EQ(1, FileCheck(m_main).Rows("T"));
    EXPECT_EQ(1, FileCheck(m_other).Rows("T"));
}

// The engine's sqlite_sequence cannot be created by a statement; the
// transfers pass over it, and views follow the tables they read.
TEST_F(TransferTest, AutoIncrementTablesAndViewsTravelWhole)
{
    Open("CREATE TABLE Item(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT);"
         "INSERT INTO Item(name) VALUES ('a'), ('b'), ('c');"
         "CREATE VIEW [Later Items] AS SELECT name FROM Item WHERE id > 1;"
         "CREATE VIEW Last AS SELECT name FROM \"Later Items\" WHERE name = 'c';");

    ASSERT_TRUE(m_db.ExportDB(m_other.c_str()));
    {
        FileCheck exported(m_other);
        EXPECT_EQ(3, exported.Rows("Item"));
        EXPECT_EQ(2, exported.Rows("Later Items"));
        EXPECT_EQ(1, exported.Rows("Last"));
        EXPECT_EQ("c", exported.Text("SELECT name FROM Last"));
        EXPECT_EQ(2, exported.Objects("view"));
        EXPECT_EQ("ok", exported.Integrity());
    }

    const std::string fresh = m_dir.file("fresh.db");
    CQDB importer;
    ASSERT_TRUE(importer.OpenDB(fresh.c_str(), true));
    ASSERT_TRUE(importer.ImportDB(m_main.c_str()));
    FileCheck imported(fresh);
    EXPECT_EQ(3, imported.Rows("Item"));
    EXPECT_EQ("id,name", imported.Columns("Item"));
    EXPECT_EQ(0, imported.Objects("view")) << "import copies tables only";
    EXPECT_EQ("ok", imported.Integrity());

    ASSERT_EQ(0, m_db.ExecCommand("INSERT INTO Item(name) VALUES ('d')"));
    EXPECT_TRUE(importer.MergeDB(m_main.c_str(), true));
    EXPECT_EQ(4, imported.Rows("Item"));
}

// Table names come from the files: a quote, a blank, a keyword or SQL in a
// name is still that one table in every copy, and no other table is touched.
TEST_F(TransferTest, TablesWhoseNamesAreNoPlainIdentifiersTravelUnderTheirNames)
{
    const std::vector<std::string> names = {"it's", "a\"b", "my table", "order", "x'; DROP TABLE Kept; --", "t'/*"};
    const auto quoted = [](const std::string &name) {
        std::string text = "\"";
        for (char c : name)
            text += c == '"' ? std::string("\"\"") : std::string(1, c);
        return text + "\"";
    };
    const auto rows = [&](const std::string &path, const std::string &name) {
        return RawDb(path).Scalar("SELECT COUNT(*) FROM " + quoted(name));
    };
    std::string tables;
    for (size_t i = 0; i < names.size(); ++i) {
        tables += "CREATE TABLE " + quoted(names[i]) + "(v);";
        for (size_t row = 0; row <= i; ++row)
            tables += "INSERT INTO " + quoted(names[i]) + " VALUES (" + std::to_string(row) + ");";
    }
    Open("CREATE TABLE Kept(k); INSERT INTO Kept VALUES (1); CREATE TABLE x(k); INSERT INTO x VALUES (1);");
    MakeFile(m_other, tables);
    const auto noRaise = [](auto op) {
        try {
            return op();
        } catch (CQDBException *e) {
            ADD_FAILURE() << "raised " << e->GetLastErrorCode() << ": " << e->m_strErrorMessage.GetString();
            e->Delete();
            return false;
        }
    };

    ASSERT_TRUE(noRaise([&] { return m_db.ImportDB(m_other.c_str()); }));
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(static_cast<long long>(i + 1), rows(m_main, names[i])) << names[i];
    EXPECT_EQ(1, rows(m_main, "Kept"));
    EXPECT_EQ(1, rows(m_main, "x"));

    const std::string exported = m_dir.file("exported.db");
    ASSERT_TRUE(noRaise([&] { return m_db.ExportDB(exported.c_str()); }));
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(static_cast<long long>(i + 1), rows(exported, names[i])) << names[i];
    EXPECT_EQ(1, rows(exported, "Kept"));

    // One row more in the file: merging adds it to each table here, and a row
    // more here goes into the file.
    for (const std::string &name : names)
        ASSERT_EQ(SQLITE_OK, RawDb(m_other).Exec("INSERT INTO " + quoted(name) + " VALUES (100)"));
    ASSERT_TRUE(m_db.MergeDB(m_other.c_str(), true));
    for (const std::string &name : names)
        ASSERT_EQ(SQLITE_OK, RawDb(m_main).Exec("INSERT INTO " + quoted(name) + " VALUES (200)"));
    ASSERT_TRUE(m_db.MergeDB(m_other.c_str(), false));
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(static_cast<long long>(i + 3), rows(m_main, names[i])) << names[i];
        EXPECT_EQ(static_cast<long long>(i + 3), rows(m_other, names[i])) << names[i];
    }
    EXPECT_EQ(1, rows(m_main, "Kept"));
    EXPECT_EQ(1, rows(m_main, "x"));
    EXPECT_EQ("ok", FileCheck(m_main).Integrity());
}

// A raised error rolls back the copies made so far and detaches the file, so
// the next import on the same connection can attach it again.
TEST_F(TransferTest, FailedImportIsUndoneAndTheNextOneWorks)
{
    Open("CREATE TABLE Src(s); CREATE VIEW A AS SELECT * FROM Src;");
    MakeFile(m_other, "CREATE TABLE B(b); INSERT INTO B VALUES (1);"
                      "CREATE TABLE A(a); INSERT INTO A VALUES (1), (2);");

    EXPECT_TRUE(Raises([&] { m_db.ImportDB(m_other.c_str()); }, 1)) << "a view is in the way of table A";
    EXPECT_EQ(0, FileCheck(m_main).Count("table", "B")) << "the copy of B was rolled back";

    ASSERT_EQ(0, m_db.ExecCommand("DROP VIEW A"));
    ASSERT_TRUE(m_db.ImportDB(m_other.c_str()));
    FileCheck target(m_main);
    EXPECT_EQ(1, target.Rows("B"));
    EXPECT_EQ(2, target.Rows("A"));
    EXPECT_EQ("ok", target.Integrity());
}

// A copy that returns a failure code (here the database is full after the
// old table was dropped) must not lose the old table.
TEST_F(TransferTest, ImportThatFailsKeepsTheOldTable)
{
    Open("CREATE TABLE A(v); INSERT INTO A VALUES ('old');");
    MakeFile(m_other, "CREATE TABLE A(v);"
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
                      " INSERT INTO A SELECT randomblob(2000) FROM n;");
    const long long pages = RawDb(m_main).Scalar("PRAGMA page_count");
    ASSERT_EQ(0, m_db.ExecCommand(CString(("PRAGMA max_page_count = " + std::to_string(pages + 5)).c_str())));

    EXPECT_FALSE(m_db.ImportDB(m_other.c_str()));
    FileCheck target(m_main);
    EXPECT_EQ(1, target.Rows("A"));
    EXPECT_EQ("old", target.Text("SELECT v FROM A"));
    EXPECT_EQ("ok", target.Integrity());

    ASSERT_EQ(0, m_db.ExecCommand("PRAGMA max_page_count = 1000000"));
    ASSERT_TRUE(m_db.ImportDB(m_other.c_str()));
    EXPECT_EQ(300, target.Rows("A"));
}

// A view that names the source database explicitly cannot be made in the
// exported file: the export raises, leaves the target as it was (missing, or
// the old file whole) and nothing of its own in the folder, and the next one
// can attach again.
TEST_F(TransferTest, FailedExportIsRaisedAndLeavesTheTargetAsItWas)
{
    Open("CREATE TABLE A(v); INSERT INTO A VALUES (1); CREATE VIEW V AS SELECT v FROM main.A;");
    EXPECT_TRUE(Raises([&] { m_db.ExportDB(m_other.c_str()); }, 1));
    EXPECT_NE(0, access(m_other.c_str(), F_OK)) << "no target was made";
    MakeFile(m_other, "CREATE TABLE Old(o); INSERT INTO Old VALUES (1);");
    EXPECT_TRUE(Raises([&] { m_db.ExportDB(m_other.c_str()); }, 1));
    EXPECT_EQ(1, FileCheck(m_other).Rows("Old")) << "the old file is whole";
    EXPECT_EQ(FolderEntries(m_dir.path()), (std::vector<std::string>{"main.db", "other.db"}));

    ASSERT_EQ(0, m_db.ExecCommand("DROP VIEW V"));
    ASSERT_TRUE(m_db.ExportDB(m_other.c_str()));
    EXPECT_EQ(1, FileCheck(m_other).Rows("A"));
    EXPECT_EQ(0, FileCheck(m_other).Count("table", "Old"));
}

// The connection's own file, by any name, cannot be attached to it for a
// transfer: the copies would wait for the connection's own lock until the
// busy timeout (five minutes here) ran out. Each is refused at once.
TEST_F(TransferTest, TransfersWithTheOwnFileAreRefused)
{
    Open("CREATE TABLE A(v); INSERT INTO A VALUES (1), (2);");
    const std::string link = m_dir.file("link.db");
    ASSERT_EQ(0, symlink(m_main.c_str(), link.c_str()));
    for (const std::string &path : {m_main, link}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(m_db.ImportDB(path.c_str()));
        EXPECT_FALSE(m_db.MergeDB(path.c_str(), true));
        EXPECT_FALSE(m_db.MergeDB(path.c_str(), false));
        EXPECT_FALSE(m_db.ExportDB(path.c_str()));
    }
    FileCheck own(m_main);
    EXPECT_EQ(2, own.Rows("A"));
    EXPECT_EQ("ok", own.Integrity());
    MakeFile(m_other, "CREATE TABLE B(v); INSERT INTO B VALUES (1);");
    EXPECT_TRUE(m_db.ImportDB(m_other.c_str())) << "nothing was left attached";
}

// The transfers run their copies in a transaction of their own, which cannot
// begin inside the caller's: while one is open they refuse, attach nothing
// and leave the caller's transaction as it was.
TEST_F(TransferTest, TransfersWaitForTheCallersTransaction)
{
    Open("CREATE TABLE A(v); INSERT INTO A VALUES (1);");
    MakeFile(m_other, "CREATE TABLE B(v); INSERT INTO B VALUES (1), (2);");
    const std::string exported = m_dir.file("exported.db");
    ASSERT_EQ(0, m_db.ExecCommand(" BEGIN; "));
    ASSERT_EQ(0, m_db.ExecCommand(" INSERT INTO A VALUES (2); "));
    EXPECT_FALSE(m_db.ImportDB(m_other.c_str()));
    EXPECT_FALSE(m_db.ExportDB(exported.c_str()));
    EXPECT_FALSE(m_db.MergeDB(m_other.c_str(), true));
    EXPECT_FALSE(m_db.MergeDB(m_other.c_str(), false));
    ASSERT_EQ(0, m_db.ExecCommand(" COMMIT; ")) << "the caller's transaction was still open";

    FileCheck here(m_main);
    EXPECT_EQ(2, here.Rows("A"));
    EXPECT_EQ(0, here.Count("table", "B"));
    ASSERT_TRUE(m_db.ImportDB(m_other.c_str())) << "no alias was left attached";
    ASSERT_TRUE(m_db.ExportDB(exported.c_str()));
    ASSERT_TRUE(m_db.MergeDB(m_other.c_str(), true));
    EXPECT_EQ(2, here.Rows("B"));
    EXPECT_EQ(2, FileCheck(exported).Rows("A"));
}

// A view's definition reaches the exported file as stored, whatever the
// callers' code page: its texts are not converted on the way.
TEST_F(TransferTest, ExportedViewKeepsItsTextsInAnyCodePage)
{
    Open("CREATE TABLE A(v); INSERT INTO A VALUES ('\xED\x95\x9C'), ('x');"                       // 한
         "CREATE VIEW Korean AS SELECT v, '\xEA\xB8\x80' AS w FROM A WHERE v = '\xED\x95\x9C';"); // 글
    qdbtest::CodePageScope codePage(949);
    ASSERT_TRUE(m_db.ExportDB(m_other.c_str()));
    FileCheck exported(m_other);
    EXPECT_EQ(1, exported.Rows("Korean"));
    EXPECT_EQ("\xEA\xB8\x80", exported.Text("SELECT w FROM Korean"));
    EXPECT_EQ("ok", exported.Integrity());
}

TEST_F(TransferTest, RefusalsBeforeAnySql)
{
    Open("CREATE TABLE A(v);");
    const std::string missing = m_dir.file("missing.db");
    EXPECT_FALSE(m_db.ImportDB(missing.c_str()));
    EXPECT_FALSE(m_db.ImportDB(""));
    EXPECT_FALSE(m_db.MergeDB(missing.c_str(), true));
    EXPECT_FALSE(m_db.MergeDB(missing.c_str(), false));
    EXPECT_FALSE(m_db.ExportDB(""));
    EXPECT_NE(0, access(missing.c_str(), F_OK)) << "nothing was created";

    CQDB closed;
    EXPECT_FALSE(closed.ImportDB(m_main.c_str()));
    EXPECT_FALSE(closed.ExportDB(m_other.c_str()));
    EXPECT_FALSE(closed.MergeDB(m_main.c_str(), true));
    EXPECT_FALSE(closed.CompactDB());
    EXPECT_NE(0, access(m_other.c_str(), F_OK));
}

// A file that is not a database cannot be attached: false, and nothing is
// left attached or changed.
TEST_F(TransferTest, FileThatIsNotADatabaseIsRefused)
{
    Open("CREATE TABLE A(v); INSERT INTO A VALUES (1);");
    const std::string text = m_dir.file("notes.txt");
    {
        FILE *file = std::fopen(text.c_str(), "w");
        ASSERT_NE(nullptr, file);
        std::fputs("these are notes, not a database, but long enough to fill a database header....\n", file);
        std::fclose(file);
    }
    EXPECT_FALSE(m_db.ImportDB(text.c_str()));
    EXPECT_FALSE(m_db.MergeDB(text.c_str(), true));
    EXPECT_FALSE(m_db.MergeDB(text.c_str(), false));
    EXPECT_EQ(1, FileCheck(m_main).Rows("A"));
    MakeFile(m_other, "CREATE TABLE B(v); INSERT INTO B VALUES (1);");
    EXPECT_TRUE(m_db.ImportDB(m_other.c_str()));
    EXPECT_TRUE(m_db.MergeDB(m_other.c_str(), true));
    EXPECT_EQ(1, FileCheck(m_main).Rows("B"));
}

TEST_F(TransferTest, CompactShrinksTheFile)
{
    Open("CREATE TABLE A(v);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)"
         " INSERT INTO A SELECT randomblob(4000) FROM n;"
         "DELETE FROM A WHERE rowid > 10;");
    const long long before = RawDb(m_main).Scalar("PRAGMA page_count");
    EXPECT_TRUE(m_db.CompactDB());
    FileCheck compacted(m_main);
    EXPECT_LT(RawDb(m_main).Scalar("PRAGMA page_count"), before);
    EXPECT_EQ(10, compacted.Rows("A"));
    EXPECT_EQ("ok", compacted.Integrity());
}

// Makes a database file with the sqlite3 shell, as another program would.
void MakeFileWithShell(const qdbtest::TempDir &dir, const std::string &path, const std::string &sql)
{
    const std::string script = dir.file("make.sql");
    {
        FILE *file = std::fopen(script.c_str(), "w");
        ASSERT_NE(nullptr, file);
        std::fputs(sql.c_str(), file);
        std::fclose(file);
    }
    ASSERT_EQ(0, std::system(("sqlite3 -batch -bail '" + path + "' < '" + script + "'").c_str())) << sql;
}

// Table names read from one file go back to the engine as the engine wrote
// them (UTF-8), whatever the callers' code page; and a table both files hold,
// under a name that differs only in letter case, is one table to the engine
// and is merged. MergeDB is true only when every shared table was merged.
struct SharedTableCase {
    UINT codePage;
    const char *nameHere;  // UTF-8
    const char *nameThere; // UTF-8
};

void PrintTo(const SharedTableCase &c, std::ostream *out)
{
    *out << "code page " << c.codePage << ", \"" << c.nameHere << "\" and \"" << c.nameThere << "\"";
}

class TransferNames : public TransferTest, public ::testing::WithParamInterface<SharedTableCase> {};

TEST_P(TransferNames, SharedTablesTransferUnderEveryCodePage)
{
    const SharedTableCase &c = GetParam();
    const auto quoted = [](const char *name) { return "\"" + std::string(name) + "\""; };
    MakeFileWithShell(m_dir, m_main,
                      "CREATE TABLE " + quoted(c.nameHere) + "(id, v); INSERT INTO " + quoted(c.nameHere) +
                          " VALUES (1, 'here'), (2, 'both');");
    MakeFileWithShell(m_dir, m_other,
                      "CREATE TABLE " + quoted(c.nameThere) + "(id, v); INSERT INTO " + quoted(c.nameThere) +
                          " VALUES (2, 'both'), (3, 'there');");
    qdbtest::CodePageScope codePage(c.codePage);
    ASSERT_TRUE(m_db.OpenDB(m_main.c_str(), false));
    const auto rows = [&](const std::string &path, const char *name) {
        return RawDb(path).Query("SELECT id, v FROM " + quoted(name) + " ORDER BY id");
    };

    ASSERT_TRUE(m_db.MergeDB(m_other.c_str(), true));
    EXPECT_EQ(rows(m_main, c.nameHere), (qdbtest::Rows{{"1", "here"}, {"2", "both"}, {"3", "there"}}));
    ASSERT_EQ(0, m_db.ExecCommand(CString(("DELETE FROM " + quoted(c.nameHere) + " WHERE id = 3").c_str())));
    ASSERT_TRUE(m_db.MergeDB(m_other.c_str(), false));
    EXPECT_EQ(rows(m_other, c.nameThere), (qdbtest::Rows{{"1", "here"}, {"2", "both"}, {"3", "there"}}));

    const std::string exported = m_dir.file("exported.db");
    bool done = false;
    EXPECT_EQ(qdbtest::Raised([&] { done = m_db.ExportDB(exported.c_str()); }), qdbtest::kNothingRaised);
    EXPECT_TRUE(done);
    EXPECT_EQ(rows(exported, c.nameHere), (qdbtest::Rows{{"1", "here"}, {"2", "both"}}));

    const std::string fresh = m_dir.file("fresh.db");
    CQDB importer;
    ASSERT_TRUE(importer.OpenDB(fresh.c_str(), true));
    done = false;
    EXPECT_EQ(qdbtest::Raised([&] { done = importer.ImportDB(m_other.c_str()); }), qdbtest::kNothingRaised);
    EXPECT_TRUE(done);
    EXPECT_EQ(rows(fresh, c.nameThere), (qdbtest::Rows{{"1", "here"}, {"2", "both"}, {"3", "there"}}));
}

INSTANTIATE_TEST_SUITE_P(CodePages, TransferNames,
                         ::testing::Values(SharedTableCase{949, "부품 목록", "부품 목록"},
                                           SharedTableCase{1252, "부품 목록", "부품 목록"},
                                           SharedTableCase{65001, "부품 목록", "부품 목록"},
                                           SharedTableCase{949, "Parts", "PARTS"}));

} // namespace
