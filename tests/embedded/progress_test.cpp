// The whole-file operations watched by a progress callback, on a file with
// 100,000 rows in one table: many calls with growing figures during each of
// the four operations, and a stop in the middle of that table that leaves the
// target and the open database as they were, read back through the raw engine.
#include <dirent.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <qdb/qdb.h>

#include "support/raw_db.h"
#include "support/test_support.h"

namespace {

using qdbtest::RawDb;
using qdbtest::TempDir;

const long long kRows = 100000;

// Every call of the callback, and, when asked, a stop once half of the big
// table is done.
struct Watch {
    struct Call {
        long long done;
        long long total;
        std::string table;
    };
    std::vector<Call> calls;
    bool stopHalfway = false;

    static bool Record(const QDBPROGRESS *progress, void *context)
    {
        auto *watch = static_cast<Watch *>(context);
        watch->calls.push_back({progress->nDone, progress->nTotal, progress->pszTable});
        return !(watch->stopHalfway && watch->calls.back().table == "parts" && progress->nDone >= progress->nTotal / 2);
    }

    // The calls made while the big table was at hand, strictly inside the work.
    size_t CallsInsideTheBigTable() const
    {
        size_t count = 0;
        for (const Call &call : calls)
            count += call.table == "parts" && call.done > 0 && call.done < call.total;
        return count;
    }
};

// What a file holds, read through the raw engine: each table with its rows.
std::string Contents(const std::string &path)
{
    RawDb raw(path, SQLITE_OPEN_READONLY);
    std::string contents;
    for (const auto &row : raw.Query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        const std::string &table = row[0];
        contents += table + ":" +
                    raw.Value("SELECT count(*) || '/' || coalesce(total(length(name)), 0) FROM \"" + table + "\"") +
                    " ";
    }
    return contents;
}

// The files of a folder whose names hold text.
std::vector<std::string> FilesNamed(const std::string &folder, const std::string &text)
{
    std::vector<std::string> found;
    DIR *dir = opendir(folder.c_str());
    while (dirent *entry = readdir(dir))
        if (std::string(entry->d_name).find(text) != std::string::npos)
            found.push_back(entry->d_name);
    closedir(dir);
    return found;
}

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        big = dir.file("big.db");
        // parts: the big table, with an index the rebuild copies too; notes:
        // a small one; free pages for the rebuild to give back.
        ASSERT_EQ(RawDb(big).Exec("CREATE TABLE parts(id INTEGER, name TEXT, value REAL);"
                                  "CREATE INDEX parts_name ON parts(name);"
                                  "CREATE TABLE notes(id INTEGER, name TEXT);"
                                  "BEGIN;"
                                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120000)"
                                  " INSERT INTO parts SELECT i, 'part ' || i, i * 0.5 FROM n;"
                                  "DELETE FROM parts WHERE id > 100000;"
                                  "INSERT INTO notes VALUES(1, 'a'), (2, 'b'), (3, 'c');"
                                  "COMMIT;"),
                  SQLITE_OK);
        ASSERT_EQ(RawDb(big).Scalar("SELECT count(*) FROM parts"), kRows);
    }

    // Opens db on path, a fresh file holding a table kept(name) of one row
    // when path does not exist yet.
    void Open(CQDB &db, const std::string &path)
    {
        if (!std::ifstream(path)) {
            ASSERT_EQ(RawDb(path).Exec("CREATE TABLE kept(name TEXT); INSERT INTO kept VALUES('mine')"), SQLITE_OK);
        }
        ASSERT_TRUE(db.OpenDB(path.c_str(), false));
    }

    // The connection is as a transfer leaves it: no transaction, nothing attached.
    void ExpectIdle(CQDB &db)
    {
        EXPECT_NE(sqlite3_get_autocommit(db.GetDBHandle()), 0);
        EXPECT_EQ(db.ExecScalar(" SELECT count(*) FROM pragma_database_list WHERE name NOT IN ('main', 'temp'); "), 0);
    }

    TempDir dir;
    std::string big;
};

// One watched operation: what it works on, and what it runs.
struct Operation {
    const char *name;
    // The database the connection opens (big, or a file of the test's own).
    std::string (*opened)(const ProgressTest &, const TempDir &);
    // The other file whose contents must survive a stop ("" for none).
    std::string (*other)(const TempDir &);
    bool (*run)(CQDB &, const TempDir &, Watch &);
    long long total;
};

std::string BigFile(const ProgressTest &, const TempDir &dir) { return dir.file("big.db"); }
std::string OwnFile(const ProgressTest &, const TempDir &dir) { return dir.file("own.db"); }

const Operation kOperations[] = {
    {"ImportDB", OwnFile, [](const TempDir &dir) { return dir.file("big.db"); },
     [](CQDB &db, const TempDir &dir, Watch &watch) {
         return db.ImportDB(dir.file("big.db").c_str(), &Watch::Record, &watch);
     },
     kRows + 3},
    {"ExportDB", BigFile, [](const TempDir &dir) { return dir.file("target.db"); },
     [](CQDB &db, const TempDir &dir, Watch &watch) {
         return db.ExportDB(dir.file("target.db").c_str(), &Watch::Record, &watch);
     },
     kRows + 3},
    // Into this database, which holds a part of its own: both sides are read.
    {"MergeDB", OwnFile, [](const TempDir &dir) { return dir.file("big.db"); },
     [](CQDB &db, const TempDir &dir, Watch &watch) {
         return db.MergeDB(dir.file("big.db").c_str(), true, &Watch::Record, &watch);
     },
     kRows + 1 + 3 + 0},
    {"CompactDB", BigFile, [](const TempDir &) { return std::string(); },
     [](CQDB &db, const TempDir &, Watch &watch) { return db.CompactDB(&Watch::Record, &watch); }, kRows + 3},
};

class WatchedOperation : public ProgressTest, public ::testing::WithParamInterface<Operation> {
protected:
    void SetUp() override
    {
        ProgressTest::SetUp();
        // The target of the export exists, and must survive a failed export.
        ASSERT_EQ(RawDb(dir.file("target.db")).Exec("CREATE TABLE old(name TEXT); INSERT INTO old VALUES('old')"),
                  SQLITE_OK);
        // The merge's own database holds both tables, one part already.
        ASSERT_EQ(RawDb(dir.file("own.db"))
                      .Exec("CREATE TABLE parts(id INTEGER, name TEXT, value REAL);"
                            "INSERT INTO parts VALUES(-1, 'own', 0);"
                            "CREATE TABLE notes(id INTEGER, name TEXT);"),
                  SQLITE_OK);
    }
};

TEST_P(WatchedOperation, CallsManyTimesWithGrowingFigures)
{
    const Operation &op = GetParam();
    CQDB db;
    Open(db, op.opened(*this, dir));
    Watch watch;
    ASSERT_TRUE(op.run(db, dir, watch));
    ASSERT_FALSE(watch.calls.empty());
    // Many calls within the big table's copy alone.
    EXPECT_GE(watch.CallsInsideTheBigTable(), 20u);
    long long before = 0;
    for (const Watch::Call &call : watch.calls) {
        EXPECT_GE(call.done, before);
        EXPECT_EQ(call.total, op.total);
        EXPECT_LE(call.done, call.total);
        before = call.done;
    }
    EXPECT_EQ(watch.calls.back().done, op.total);
    EXPECT_EQ(watch.calls.back().table, "");
    ExpectIdle(db);
}

TEST_P(WatchedOperation, AStopInTheMiddleOfTheBigTableChangesNothing)
{
    const Operation &op = GetParam();
    const std::string opened = op.opened(*this, dir);
    const std::string other = op.other(dir);
    const std::string openedBefore = Contents(opened);
    const std::string otherBefore = other.empty() ? "" : Contents(other);
    const long long pagesBefore = RawDb(opened).Scalar("PRAGMA page_count");
    {
        CQDB db;
        Open(db, opened);
        Watch watch;
        watch.stopHalfway = true;
        EXPECT_FALSE(op.run(db, dir, watch));
        ASSERT_FALSE(watch.calls.empty());
        // It stopped where it was asked to, in the middle of the big table.
        EXPECT_EQ(watch.calls.back().table, "parts");
        EXPECT_GE(watch.calls.back().done, op.total / 2);
        EXPECT_LT(watch.calls.back().done, op.total);
        ExpectIdle(db);
        // Read by a second connection while the first stays open.
        EXPECT_EQ(Contents(opened), openedBefore);
        EXPECT_EQ(RawDb(opened).Scalar("PRAGMA page_count"), pagesBefore);
        EXPECT_EQ(RawDb(opened).Value("PRAGMA integrity_check"), "ok");
        if (!other.empty()) {
            EXPECT_EQ(Contents(other), otherBefore);
        }
        EXPECT_TRUE(FilesNamed(dir.path(), ".qdb-export-").empty());
        // The connection goes on as before.
        EXPECT_EQ(db.ExecCommand(" CREATE TABLE after_stop(a); "), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(FourOperations, WatchedOperation, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<Operation> &info) { return std::string(info.param.name); });

TEST_F(ProgressTest, WithoutACallbackEachRunsAsItsPlainForm)
{
    CQDB db;
    Open(db, dir.file("plain.db"));
    EXPECT_TRUE(db.ImportDB(big.c_str(), nullptr, nullptr));
    EXPECT_TRUE(db.MergeDB(big.c_str(), true, nullptr, nullptr));
    EXPECT_TRUE(db.ExportDB(dir.file("copy.db").c_str(), nullptr, nullptr));
    EXPECT_TRUE(db.CompactDB(nullptr, nullptr));
    EXPECT_EQ(RawDb(dir.file("copy.db")).Scalar("SELECT count(*) FROM parts"), kRows);
}

TEST_F(ProgressTest, AStopBeforeTheFirstRowAndAThrowingCallbackStopToo)
{
    CQDB db;
    Open(db, dir.file("own.db"));
    const auto stopAtOnce = [](const QDBPROGRESS *, void *) { return false; };
    EXPECT_FALSE(db.ImportDB(big.c_str(), stopAtOnce, nullptr));
    EXPECT_FALSE(db.IsExistTable("parts"));
    const auto throwing = [](const QDBPROGRESS *, void *) -> bool { throw new CQDBException(0, "stop", TRUE); };
    EXPECT_FALSE(db.ImportDB(big.c_str(), throwing, nullptr));
    EXPECT_FALSE(db.IsExistTable("parts"));
    ExpectIdle(db);
    EXPECT_TRUE(db.ImportDB(big.c_str()));
    EXPECT_EQ(db.GetRecordCount("parts"), kRows);
}

TEST_F(ProgressTest, TheTableAtHandIsInTheAnsiCodePage)
{
    // 부품 (parts), made by the raw engine in UTF-8.
    const std::string korean = "\xEB\xB6\x80\xED\x92\x88";
    ASSERT_EQ(RawDb(big).Exec("CREATE TABLE \"" + korean + "\"(a); INSERT INTO \"" + korean + "\" VALUES(1)"),
              SQLITE_OK);
    qdbtest::CodePageScope codePage(949);
    CQDB db;
    Open(db, dir.file("own.db"));
    Watch watch;
    ASSERT_TRUE(db.ImportDB(big.c_str(), &Watch::Record, &watch));
    bool seen = false;
    for (const Watch::Call &call : watch.calls)
        seen = seen || call.table == qdbtest::InCodePage(korean, 949);
    EXPECT_TRUE(seen);
    // The schema members take names as the engine stores them.
    EXPECT_TRUE(db.IsExistTable(korean.c_str()));
}

} // namespace
