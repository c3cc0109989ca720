// qdb grid: a table loaded through the grid-table store, in its header mode
// and without it, sorted, and the grid store's failures.
#include <gtest/gtest.h>

#include "support/raw_db.h"
#include "tools/tool_process.h"

namespace {

using qdbtest::RunQdb;

class ToolGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        qdbtest::RawDb(m_file).Exec("CREATE TABLE parts(id INTEGER PRIMARY KEY, name TEXT, weight REAL);"
                                    "INSERT INTO parts VALUES (1, 'bolt', 0.5), (2, 'nut', NULL), (3, 'washer', 1.5);");
    }

    qdbtest::TempDir m_dir;
    const std::string m_file = m_dir.file("grid.qdb");
};

TEST_F(ToolGrid, TheGridShowsTheTableInTheStoresHeaderModeOrWithout)
{
    const struct {
        std::vector<std::string> options;
        const char *shown;
    } cases[] = {
        // The grid holds texts: a NULL is the empty text.
        {{}, "id,name,weight\n1,bolt,0.5\n2,nut,\"\"\n3,washer,1.5\n"},
        {{"--no-header"}, "1,2,3\n1,bolt,0.5\n2,nut,\"\"\n3,washer,1.5\n"},
        {{"--sort", "weight", "--descending"}, "id,name,weight\n3,washer,1.5\n1,bolt,0.5\n2,nut,\"\"\n"},
        {{"--sort", "name"}, "id,name,weight\n1,bolt,0.5\n2,nut,\"\"\n3,washer,1.5\n"},
        {{"--format", "json"},
         "{\"columns\":[\"id\",\"name\",\"weight\"],\"rows\":[[\"1\",\"bolt\",\"0.5\"],"
         "[\"2\",\"nut\",\"\"],[\"3\",\"washer\",\"1.5\"]]}\n"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> arguments{"grid", m_file, "parts", "--format", "csv"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const auto run = RunQdb(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.shown) << (c.options.empty() ? "" : c.options[0]);
    }
}

TEST_F(ToolGrid, AMissingTableOrFileFailsAndNoFileIsMade)
{
    const auto table = RunQdb({"grid", m_file, "nosuch"});
    EXPECT_EQ(table.status, 1);
    EXPECT_NE(table.err.find("no such table: nosuch"), std::string::npos) << table.err;
    EXPECT_EQ(qdbtest::Lines(table.err).size(), 1u);

    // The grid store creates a file it is asked to open; the tool does not let it.
    const std::string missing = m_dir.file("missing.qdb");
    const auto file = RunQdb({"grid", missing, "parts"});
    EXPECT_EQ(file.status, 1);
    EXPECT_EQ(file.err, "qdb: " + missing + ": no such file\n");
    EXPECT_FALSE(qdbtest::FileExists(missing));
}

} // namespace
