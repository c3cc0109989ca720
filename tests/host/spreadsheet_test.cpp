// The platform's spreadsheet class on real .xlsx workbooks.

#include <fstream>

#include <gtest/gtest.h>

#include "support/limited_child.h"
#include "support/test_support.h"
#include "support/workbook.h"

namespace qdbtest {
namespace {

class Spreadsheet : public testing::Test {
protected:
    // The last argument is the index of the active sheet: 1 makes "Data" active, as the first test
    // expects.
    void SetUp() override { ASSERT_TRUE(WriteWorkbook(m_path, {"Summary", "Data", "한글"}, 1)); }

    // Must stay above m_path, whose initializer uses it; members are initialized in the order they
    // are declared.
    TempDir m_dir;
    std::string m_path = m_dir.file("report.xlsx");
};

TEST_F(Spreadsheet, OpensAWorkbookWithItsSheetsAndActiveSheet)
{
    CXLControl spreadsheet(FALSE);
    ASSERT_TRUE(spreadsheet.OpenXL(m_path.c_str(), ""));
    EXPECT_TRUE(spreadsheet.IsOpen());
    ASSERT_EQ(spreadsheet.GetSheetCount(), 3);
    EXPECT_EQ(spreadsheet.GetSheetName(0), "Summary");
    // With three sheets the last index is 2, so 3 is the first one outside and reads as an empty
    // name.
    EXPECT_EQ(spreadsheet.GetSheetName(3), "");
    EXPECT_EQ(spreadsheet.GetActiveSheetName(), "Data");
    spreadsheet.QuitXL();
    EXPECT_FALSE(spreadsheet.IsOpen());
    EXPECT_EQ(spreadsheet.GetActiveSheetName(), "");
}

class SheetNamesInCodePage : public Spreadsheet, public testing::WithParamInterface<UINT> {};

TEST_P(SheetNamesInCodePage, AreShownAndFoundInTheAnsiCodePage)
{
    // Set before the workbook is opened and kept to the end, so names are converted and looked up
    // under the same code page.
    CodePageScope codePage(GetParam());
    const std::string korean = InCodePage("한글", GetParam());
    CXLControl spreadsheet;
    ASSERT_TRUE(spreadsheet.OpenXL(m_path.c_str(), ""));
    EXPECT_EQ(spreadsheet.GetSheetName(2), korean);
    EXPECT_TRUE(spreadsheet.SetActiveSheet(korean.c_str()));
    EXPECT_EQ(spreadsheet.GetActiveSheetName(), korean);
}

// "한글" takes four bytes in 949 and six in 65001, so the two runs compare different byte strings
// for the same sheet.
INSTANTIATE_TEST_SUITE_P(CodePages, SheetNamesInCodePage, testing::Values(949u, 65001u));

TEST_F(Spreadsheet, SetActiveSheetFindsANameWithoutLetterCaseAndRefusesAMissingOne)
{
    CXLControl spreadsheet;
    ASSERT_TRUE(spreadsheet.OpenXL(m_path.c_str(), ""));
    EXPECT_TRUE(spreadsheet.SetActiveSheet("summary"));
    // The name comes back as the workbook spells it, not as it was asked for. The two refused
    // names below leave this sheet active.
    EXPECT_EQ(spreadsheet.GetActiveSheetName(), "Summary");
    EXPECT_FALSE(spreadsheet.SetActiveSheet("Missing"));
    EXPECT_FALSE(spreadsheet.SetActiveSheet(""));
    EXPECT_EQ(spreadsheet.GetActiveSheetName(), "Summary");
}

TEST_F(Spreadsheet, OpenXLWithASheetActivatesItOrFailsWithoutIt)
{
    CXLControl spreadsheet;
    EXPECT_TRUE(spreadsheet.OpenXL(m_path.c_str(), "Summary"));
    EXPECT_EQ(spreadsheet.GetActiveSheetName(), "Summary");
    // The control still has the workbook open from the call above. A failed open leaves it closed
    // instead of falling back to the earlier sheet.
    EXPECT_FALSE(spreadsheet.OpenXL(m_path.c_str(), "Missing"));
    EXPECT_FALSE(spreadsheet.IsOpen());
}

TEST_F(Spreadsheet, NeverWritesTheWorkbook)
{
    const std::string before = FileBytes(m_path);
    {
        // The inner block ends before the bytes are compared, so both ways of closing, QuitXL and
        // the destructor, have run by then.
        CXLControl spreadsheet;
        ASSERT_TRUE(spreadsheet.OpenXL(m_path.c_str(), ""));
        ASSERT_TRUE(spreadsheet.SetActiveSheet("Summary"));
        spreadsheet.QuitXL();
        ASSERT_TRUE(spreadsheet.OpenXL(m_path.c_str(), "Data")); // closed by the destructor
    }
    EXPECT_EQ(FileBytes(m_path), before);
}

TEST_F(Spreadsheet, RefusesFilesThatAreNoWorkbook)
{
    const std::string text = m_dir.file("notes.xlsx");
    std::ofstream(text) << "just text";
    const std::string noWorkbookPart = m_dir.file("document.xlsx");
    const std::string brokenXml = m_dir.file("broken.xlsx");
    const std::string noSheets = m_dir.file("nosheets.xlsx");
    ASSERT_TRUE(WriteZip(noWorkbookPart, {{"word/document.xml", "<document/>"}}));
    ASSERT_TRUE(WriteZip(brokenXml, {{"xl/workbook.xml", "<workbook><sheets><sheet name='a'>"}}));
    ASSERT_TRUE(WriteZip(noSheets, {{"xl/workbook.xml", "<workbook><sheets/></workbook>"}}));
    // In turn: no zip archive, an archive without the workbook part, XML that breaks off, a
    // workbook with an empty sheet list, a path that does not exist, and a folder.
    const std::string cases[] = {text, noWorkbookPart, brokenXml, noSheets, m_dir.file("absent.xlsx"), m_dir.path()};
    for (const std::string &path : cases) {
        CXLControl spreadsheet;
        EXPECT_FALSE(spreadsheet.OpenXL(path.c_str(), "")) << path;
        EXPECT_FALSE(spreadsheet.IsOpen()) << path;
        // The count may be asked for without an open workbook and is then 0.
        EXPECT_EQ(spreadsheet.GetSheetCount(), 0) << path;
    }
}

// Workbooks at and just past what OpenXL takes: every sheet of one at the
// limit is there; one past it is refused like a file that is no workbook.
TEST_F(Spreadsheet, OpensAWorkbookUpToItsLimitsAndRefusesOnePast)
{
    // 64 names of 65536 bytes make 4194304 bytes, exactly 4 MiB. The case just past the limit adds
    // one more sheet whose name is a single byte.
    const std::string name64k(65536, 'n');
    struct LimitCase {
        const char *name;
        std::string part;
        int sheets; // 0: refused
    };
    // The pairs lie on either side of a limit, so a comparison that is off by one fails one of
    // them. The last case asks for 64 << 20 = 67108864 bytes.
    const LimitCase cases[] = {
        {"65535 sheets", WorkbookPart(SheetEntries(65535)), 65535},
        {"65536 sheets", WorkbookPart(SheetEntries(65536)), 0},
        {"4 MiB of sheet names", WorkbookPart(SheetEntries(64, name64k)), 64},
        {"4 MiB and one byte of sheet names", WorkbookPart(SheetEntries(64, name64k) + SheetEntries(1, "n")), 0},
        {"a workbook part over 64 MiB", WorkbookPart(SheetEntries(1), size_t(64) << 20), 0},
    };
    for (const LimitCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes to the same path, and the trace above names the case in any failure.
        const std::string path = m_dir.file("limit.xlsx");
        ASSERT_TRUE(WriteZip(path, {{"xl/workbook.xml", c.part}}));
        CXLControl spreadsheet;
        EXPECT_EQ(spreadsheet.OpenXL(path.c_str(), ""), c.sheets > 0);
        EXPECT_EQ(spreadsheet.GetSheetCount(), c.sheets);
        EXPECT_EQ(spreadsheet.IsOpen(), c.sheets > 0);
    }
}

// Millions of sheet entries in a small file: reading all of them once took
// the memory of the application (835 MB for a 757 KB file), and under a
// limit std::bad_alloc escaped OpenXL. Run in a child with a memory limit.
TEST_F(Spreadsheet, AWorkbookOfMillionsOfSheetsIsRefusedWithinAMemoryLimit)
{
    // Written before the child starts, so building the file does not count against the child's
    // limit.
    const std::string bomb = m_dir.file("sheets.xlsx");
    ASSERT_TRUE(WriteZip(bomb, {{"xl/workbook.xml", WorkbookPart(SheetEntries(5000000))}}));
    // The limit of 256 MiB holds for the child alone, so running out of memory there ends the
    // child and not the whole test program.
    const ChildOutcome outcome = RunInLimitedChild(
        [&] {
            CXLControl spreadsheet;
            // The exit codes tell the failures apart: 10 means the huge workbook was accepted, 11
            // that the same control could not open the ordinary one afterwards.
            if (spreadsheet.OpenXL(bomb.c_str(), "") || spreadsheet.IsOpen())
                return 10;
            // And the application goes on with a sound workbook.
            return spreadsheet.OpenXL(m_path.c_str(), "Data") ? 0 : 11;
        },
        size_t(256) << 20, 60);
    EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
}

} // namespace
} // namespace qdbtest
