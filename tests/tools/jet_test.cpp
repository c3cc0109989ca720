// qdb jet: a Jet file's tables and columns as the element binder reads them,
// compared with the DAO classes' own answer in this process.
#include <gtest/gtest.h>

#include <qdb/qdb.h>

#include "support/jet_fixture.h"
#include "support/raw_db.h"
#include "tools/tool_process.h"

namespace {

using qdbtest::RunQdb;

// The expected rows are not stored in the test: they are read from the same file through the DAO
// classes in this process, so the tool is checked against a second reader of the same data.
class ToolJet : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDB_REQUIRE_JET_FIXTURES();
        m_file = qdbtest::CopyJetFixture("jet4-types.mdb", m_dir);
    }

    // The CSV lines the tool should write for one table, read through the DAO classes here.
    std::string ExpectedLines(const char *table)
    {
        CDaoDatabase db;
        db.Open(m_file.c_str());
        CDaoTableDef def(&db);
        def.Open(table);
        std::string lines;
        // The loop index is also the field's place in the collection, so the lines come out in the
        // order the DAO classes number the fields.
        for (short i = 0; i < def.GetFieldCount(); ++i) {
            CDaoFieldInfo field;
            def.GetFieldInfo(i, field, AFX_DAO_ALL_INFO);
            // MakeUpper changes the string in place, so it works on a copy and field.m_strName
            // keeps the stored spelling for the name cell.
            CString upper = field.m_strName;
            upper.MakeUpper();
            lines += def.GetName().str() + "," + upper.str() + "," + field.m_strName.str() + ",";
            // Only text and long fields have a name here; a field of another type yields "?".
            lines += (field.m_nType == dbText ? "Text" : field.m_nType == dbLong ? "Long" : "?");
            // The index cell is the low byte of the ordinal: ordinal 3 gives 3, while 258 would
            // give 2.
            lines += "," + std::to_string(field.m_nType) + "," + std::to_string(field.m_lSize) + "," +
                     std::to_string(field.m_nOrdinalPosition) + "," + std::to_string(field.m_nOrdinalPosition & 0xFF) +
                     "," + (field.m_bRequired ? "yes" : "no") + "\n";
        }
        return lines;
    }

    qdbtest::TempDir m_dir;
    std::string m_file;
};

TEST_F(ToolJet, ATableIsListedColumnByColumnAsTheBinderSeesIt)
{
    const auto run = RunQdb({"jet", m_file, "table3", "--format", "csv"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The table is asked for as "table3" but the rows must carry its stored spelling, "Table3".
    EXPECT_EQ(run.out, "table,column,name,type,dao_type,size,ordinal,index,required\n" + ExpectedLines("Table3"));
    // Lower-case column names, upper-cased as the binder matches them.
    EXPECT_NE(run.out.find("\nTable3,A,a,Long,4,"), std::string::npos) << run.out;
}

TEST_F(ToolJet, WithoutATableEveryTableOfTheFileIsListed)
{
    const auto run = RunQdb({"jet", m_file, "--format", "csv"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> tables;
    for (const std::string &line : qdbtest::Lines(run.out)) {
        const std::string table = line.substr(0, line.find(','));
        // Only neighbouring repeats are folded, so a table whose rows came in two separate runs
        // would appear twice and fail the comparison. The leading "table" is the header's first
        // cell.
        if (tables.empty() || tables.back() != table)
            tables.push_back(table);
    }
    EXPECT_EQ(tables, (std::vector<std::string>{"table", "Table1", "Table2", "Table3", "Table4"}));
    // One header line plus the columns of the four tables, 103 lines in all.
    EXPECT_EQ(qdbtest::Lines(run.out).size(), 1u + 9 + 89 + 2 + 2);

    const auto system = RunQdb({"jet", m_file, "--system", "--format", "csv"});
    EXPECT_EQ(system.status, 0) << system.err;
    // The newline before the name ties it to the start of a row.
    EXPECT_NE(system.out.find("\nMSysObjects,"), std::string::npos);
}

TEST_F(ToolJet, AMissingTableAFileThatIsNoJetFileAndAMissingFileFail)
{
    const std::string notJet = m_dir.file("notes.mdb");
    // This is a working database of another format under an .mdb name, so the refusal has to come
    // from the content, not the extension.
    qdbtest::RawDb(notJet).Exec("CREATE TABLE t(a)");
    const std::string missing = m_dir.file("missing.mdb");
    const struct {
        std::vector<std::string> arguments;
        const char *said;
    } cases[] = {
        {{"jet", m_file, "NoSuchTable"}, "Could not find the table 'NoSuchTable'. (DAO error 3011)"},
        {{"jet", notJet}, "Unrecognized database format"},
        {{"jet", missing}, "Could not find file"},
    };
    for (const auto &c : cases) {
        const auto run = RunQdb(c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(qdbtest::Lines(run.err).size(), 1u);
    }
    // Being asked to list a missing file must not leave an empty one behind.
    EXPECT_FALSE(qdbtest::FileExists(missing));
}

} // namespace
