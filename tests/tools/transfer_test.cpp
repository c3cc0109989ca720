// qdb export, import, merge and compact: the library's transfers run as a
// process, their effects read back through the raw engine; the progress bar
// on a terminal and not on a pipe; Ctrl-C stopping each of them after its
// first progress report, with both files left as they were.
#include <filesystem>

#include <gtest/gtest.h>

#include "support/raw_db.h"
#include "tools/tool_process.h"

namespace {

using qdbtest::FileBytes;
using qdbtest::RawDb;
using qdbtest::Rows;
using qdbtest::RunQdb;

class ToolTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        RawDb(m_main).Exec("CREATE TABLE parts(id INTEGER, name TEXT); INSERT INTO parts VALUES (1, 'bolt'), "
                           "(2, 'nut'); CREATE TABLE only_here(v); INSERT INTO only_here VALUES ('h');"
                           "CREATE VIEW names AS SELECT name FROM parts;");
        RawDb(m_other).Exec("CREATE TABLE parts(id INTEGER, name TEXT); INSERT INTO parts VALUES (2, 'nut'), "
                            "(3, 'washer'); CREATE TABLE only_there(w); INSERT INTO only_there VALUES ('t');");
    }

    static Rows PartsOf(const std::string &file) { return RawDb(file).Query("SELECT id, name FROM parts ORDER BY id"); }

    qdbtest::TempDir m_dir;
    const std::string m_main = m_dir.file("main.qdb");
    const std::string m_other = m_dir.file("other.qdb");
};

TEST_F(ToolTransfer, EachTransferDoesTheLibrarysWorkQuietlyOnAPipe)
{
    const std::string exported = m_dir.file("exported.qdb");
    auto run = RunQdb({"export", m_main, exported});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(PartsOf(exported), (Rows{{"1", "bolt"}, {"2", "nut"}}));
    EXPECT_EQ(RawDb(exported).Query("SELECT name FROM names ORDER BY name"), (Rows{{"bolt"}, {"nut"}}));

    run = RunQdb({"merge", m_main, m_other});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(PartsOf(m_main), (Rows{{"1", "bolt"}, {"2", "nut"}, {"3", "washer"}}));
    EXPECT_EQ(PartsOf(m_other), (Rows{{"2", "nut"}, {"3", "washer"}}));

    RawDb(m_main).Exec("INSERT INTO parts VALUES (4, 'pin')");
    run = RunQdb({"merge", m_main, m_other, "--into-other"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(PartsOf(m_other), (Rows{{"1", "bolt"}, {"2", "nut"}, {"3", "washer"}, {"4", "pin"}}));

    run = RunQdb({"import", exported, m_other});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(PartsOf(exported), PartsOf(m_other));
    EXPECT_EQ(RawDb(exported).Query("SELECT w FROM only_there"), (Rows{{"t"}}));

    RawDb(m_main).Exec("CREATE TABLE filler(b); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                       "WHERE i < 2000) INSERT INTO filler SELECT randomblob(1000) FROM n; DROP TABLE filler;");
    const long long pagesBefore = RawDb(m_main).Scalar("PRAGMA page_count");
    run = RunQdb({"compact", m_main});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_LT(RawDb(m_main).Scalar("PRAGMA page_count"), pagesBefore / 10);
    EXPECT_EQ(PartsOf(m_main), (Rows{{"1", "bolt"}, {"2", "nut"}, {"3", "washer"}, {"4", "pin"}}));
}

// What the library refuses, said in words, with nothing changed.
TEST_F(ToolTransfer, RefusalsAreSaidInWordsAndChangeNothing)
{
    RawDb(m_other).Exec("CREATE TABLE only_here(v, extra)");
    const std::string mainBefore = FileBytes(m_main);
    const std::string otherBefore = FileBytes(m_other);
    const struct {
        std::vector<std::string> arguments;
        const char *said;
    } cases[] = {
        {{"export", m_main, m_main}, "export: refused: "},
        {{"import", m_main, m_dir.file("missing.qdb")}, "missing.qdb: no such file"},
        {{"merge", m_main, m_dir.file("missing.qdb")}, "missing.qdb: no such file"},
        // only_here has one column here and two there: the engine refuses the comparison.
        {{"merge", m_main, m_other}, "do not have the same number of result columns"},
        {{"compact", m_dir.file("missing.qdb")}, "missing.qdb: no such file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back());
        const auto run = RunQdb(c.arguments);
        EXPECT_EQ(run.status, 1);
        ASSERT_EQ(qdbtest::Lines(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(FileBytes(m_main), mainBefore);
        EXPECT_EQ(FileBytes(m_other), otherBefore);
        EXPECT_FALSE(qdbtest::FileExists(m_dir.file("missing.qdb")));
    }
}

// A file big enough that each transfer reports its progress many times.
class ToolTransferWatched : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new qdbtest::TempDir;
        s_big = s_dir->file("big.qdb");
        RawDb(s_big).Exec("CREATE TABLE rows(id INTEGER, name TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                          "SELECT i + 1 FROM n WHERE i < 1500000) INSERT INTO rows SELECT i, 'name ' || i FROM n;");
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        std::filesystem::copy_file(s_big, m_main);
        // The other side: a smaller table of the same shape, and a table of its own.
        RawDb(m_other).Exec("CREATE TABLE rows(id INTEGER, name TEXT); INSERT INTO rows VALUES (0, 'zero');"
                            "CREATE TABLE mine(v); INSERT INTO mine VALUES (1);");
    }

    // The big file is the one read: the source of an import, the open file of the others.
    std::vector<std::string> Arguments(const std::string &transfer) const
    {
        if (transfer == "compact")
            return {transfer, m_main};
        if (transfer == "import")
            return {transfer, m_other, m_main};
        return {transfer, m_main, m_other};
    }

    static qdbtest::TempDir *s_dir;
    static std::string s_big;
    qdbtest::TempDir m_dir;
    const std::string m_main = m_dir.file("main.qdb");
    const std::string m_other = m_dir.file("other.qdb");
};

qdbtest::TempDir *ToolTransferWatched::s_dir = nullptr;
std::string ToolTransferWatched::s_big;

class ToolTransferStopped : public ToolTransferWatched, public ::testing::WithParamInterface<const char *> {};

// Ctrl-C typed on the terminal once the first progress report shows: the
// work stops through the library's stop path and is rolled back.
TEST_P(ToolTransferStopped, CtrlCAfterTheFirstReportLeavesBothFilesAsTheyWere)
{
    const std::string transfer = GetParam();
    const std::string mainBefore = FileBytes(m_main);
    const std::string otherBefore = FileBytes(m_other);
    bool typed = false;
    const auto run = qdbtest::RunQdbOnTerminal(Arguments(transfer), {}, [&](const std::string &shown, int master) {
        if (shown.find(transfer + " [") == std::string::npos)
            return true;
        typed = write(master, "\x03", 1) == 1;
        return false;
    });
    EXPECT_TRUE(typed) << run.out;
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("qdb: " + transfer + ": stopped by Ctrl-C"), std::string::npos) << run.out;
    EXPECT_TRUE(FileBytes(m_main) == mainBefore) << "the open file changed";
    EXPECT_TRUE(FileBytes(m_other) == otherBefore) << "the other file changed";
    for (const auto &entry : std::filesystem::directory_iterator(m_dir.path()))
        EXPECT_TRUE(entry.path() == m_main || entry.path() == m_other) << "left behind: " << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Transfers, ToolTransferStopped, ::testing::Values("export", "import", "merge", "compact"));

TEST_F(ToolTransferWatched, TheBarShowsOnATerminalOnlyAndGoesAtTheEnd)
{
    const auto shown = qdbtest::RunQdbOnTerminal(Arguments("export"));
    EXPECT_EQ(shown.status, 0) << shown.out;
    EXPECT_NE(shown.out.find("\rexport ["), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find(" 100% 1500000/1500000 rows"), std::string::npos) << shown.out;
    // The line is cleared at the end: nothing of the bar stays on the screen.
    EXPECT_EQ(shown.out.substr(shown.out.size() - 4), "\r\x1b[K");

    const auto quiet = qdbtest::RunQdbOnTerminal({"export", "--quiet", m_main, m_dir.file("quiet.qdb")});
    EXPECT_EQ(quiet.status, 0) << quiet.out;
    EXPECT_EQ(quiet.out, "");

    const auto piped = RunQdb({"export", m_main, m_dir.file("piped.qdb")});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out + piped.err, "");
    EXPECT_EQ(RawDb(m_dir.file("piped.qdb")).Scalar("SELECT count(*) FROM rows"), 1500000);
}

} // namespace
