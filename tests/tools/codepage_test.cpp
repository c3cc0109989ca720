// --codepage: a file of an application that ran under code page 949, worked
// on from a UTF-8 terminal (and from an EUC-KR one): names typed in UTF-8
// match the names the application's SQL wrote in 949, what the library
// answers in 949 comes out in UTF-8, and JSON stays valid UTF-8.
#include <gtest/gtest.h>

#include <qdb/qdb.h>

#include "support/raw_db.h"
#include "tools/tool_process.h"

namespace {

using qdbtest::InCodePage;
using qdbtest::RunQdb;

// The parts list of a Korean application: a bound table named 부품 with
// columns 이름 (name) and WEIGHT, and a grid-store table 목록 (list), all
// written by the library under code page 949.
class ToolCodePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        qdbtest::CodePageScope korean(949);
        qdbtest::MessageBoxRecorder boxes;
        {
            CQDBTable parts;
            CString name;
            double weight = 0;
            parts.RegisterTable(InCodePage("부품", 949).c_str());
            parts.RegisterDataItem(InCodePage("이름", 949).c_str(), QDBITEM_STRING, &name);
            parts.RegisterDataItem("WEIGHT", QDBITEM_DOUBLE, &weight);
            ASSERT_TRUE(parts.LoadDB(m_file.c_str(), true));
            const char *names[] = {"볼트", "너트"};
            for (int i = 0; i < 2; ++i) {
                parts.SetAdd();
                name = InCodePage(names[i], 949).c_str();
                weight = 0.5 * (i + 1);
                ASSERT_TRUE(parts.Update());
            }
        }
        CDBControl store;
        ASSERT_EQ(store.OpenDBFile(m_file.c_str()), 0);
        CStringArray columns;
        columns.Add("id INTEGER");
        columns.Add((InCodePage("품명", 949) + " TEXT").c_str());
        ASSERT_EQ(store.CreateDBTable(InCodePage("목록", 949).c_str(), columns), 0);
        ASSERT_EQ(store.InsertDBData(InCodePage("목록", 949).c_str(), "1, '%s'", InCodePage("와셔", 949).c_str()), 0);
        EXPECT_TRUE(boxes.boxes().empty());
    }

    qdbtest::TempDir m_dir;
    const std::string m_file = m_dir.file("parts.qdb");
};

TEST_F(ToolCodePage, AKoreanTableTypedInUtf8MatchesUnder949AndItsRowsComeOutInUtf8)
{
    const std::string sql = "SELECT 이름, WEIGHT FROM 부품 ORDER BY WEIGHT";
    const auto csv = RunQdb({"sql", "--codepage", "949", m_file, sql, "--format", "csv"});
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out, "\"이름\",WEIGHT\n\"볼트\",0.5\n\"너트\",1.0\n");

    const auto json = RunQdb({"sql", m_file, sql, "--format", "json", "--codepage", "949"});
    EXPECT_EQ(json.out, "{\"columns\":[\"이름\",\"WEIGHT\"],\"rows\":[[\"볼트\",0.5],[\"너트\",1.0]]}\n");

    // Under the terminal's own page the UTF-8 name is not the one the application wrote.
    const auto utf8 = RunQdb({"sql", m_file, sql});
    EXPECT_EQ(utf8.status, 1);
    EXPECT_NE(utf8.err.find("no such table: 부품"), std::string::npos) << utf8.err;
}

TEST_F(ToolCodePage, InfoAndGridShowTheKoreanNamesAndCells)
{
    const auto info = RunQdb({"info", m_file, "--codepage", "949"});
    EXPECT_EQ(info.status, 0) << info.err;
    // The bound table's columns in the order of the framework's map.
    EXPECT_NE(info.out.find("table 부품: 2 rows\n  WEIGHT REAL\n  이름 TEXT\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("table 목록: 1 row\n  id INTEGER\n  품명 TEXT\n"), std::string::npos) << info.out;

    const auto json = RunQdb({"info", m_file, "--json", "--codepage", "949"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("{\"name\":\"부품\",\"rows\":2,\"columns\":[{\"name\":\"WEIGHT\",\"type\":\"REAL\","
                            "\"not_null\":false,\"default\":null,\"primary_key\":0,\"hidden\":0},{\"name\":\"이름\""),
              std::string::npos)
        << json.out;

    const auto grid = RunQdb({"grid", m_file, "목록", "--codepage", "949", "--format", "csv"});
    EXPECT_EQ(grid.status, 0) << grid.err;
    EXPECT_EQ(grid.out, "id,\"품명\"\n1,\"와셔\"\n");
}

TEST_F(ToolCodePage, AnArgumentWithACharacterThePageLacksIsWrongUsage)
{
    const auto run = RunQdb({"sql", m_file, "SELECT 'ก'", "--codepage", "949"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("not text of code page 949"), std::string::npos) << run.err;
}

// From a terminal whose locale is EUC-KR: arguments and output in 949 bytes,
// the terminal's page is the default, and JSON is still UTF-8.
TEST_F(ToolCodePage, AnEucKrTerminalTypesAndReadsIn949)
{
    const std::vector<std::string> eucKr{"LC_ALL=ko_KR.EUC-KR"};
    const std::string sql = InCodePage("SELECT 이름 FROM 부품 ORDER BY WEIGHT", 949);
    const auto csv = RunQdb({"sql", m_file, sql, "--format", "csv"}, eucKr);
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out, InCodePage("\"이름\"\n\"볼트\"\n\"너트\"\n", 949));
    const auto json = RunQdb({"sql", m_file, sql, "--format", "json"}, eucKr);
    EXPECT_EQ(json.out, "{\"columns\":[\"이름\"],\"rows\":[[\"볼트\"],[\"너트\"]]}\n");
}

} // namespace
