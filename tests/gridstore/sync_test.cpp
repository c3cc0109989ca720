// Copying a table into a grid control, and opening a workbook's sheet.

#include <fstream>

#include "store_fixture.h"
#include "support/limited_child.h"
#include "support/workbook.h"

namespace gridtest {
namespace {

using qdbtest::FileBytes;
using qdbtest::WriteWorkbook;

// A grid that counts the cells written to it.
class CountingGrid : public CGridCtrl {
public:
    // Counts only writes that arrive through the virtual call. The qualified CGridCtrl calls in
    // Prefill and in the tests bypass it, so preparing a grid leaves the counter at 0.
    BOOL SetTextMatrix(int nRow, int nCol, CString strText, UINT nFormat, int bRedraw) override
    {
        ++m_nWrites;
        return CGridCtrl::SetTextMatrix(nRow, nCol, strText, nFormat, bRedraw);
    }

    // Fills the grid with "old" texts.
    void Prefill(int nRows, int nCols)
    {
        SetRowCount(nRows);
        SetColumnCount(nCols);
        for (int row = 0; row < nRows; ++row)
            for (int col = 0; col < nCols; ++col)
                CGridCtrl::SetTextMatrix(row, col, "old", 1, 0);
    }

    int m_nWrites = 0;
};

// people holds three rows of two columns in these tests.
class GridSync : public StoreTest {
protected:
    void SetUp() override
    {
        // Runs before the store opens the file and leaves Kim 30, Lee 25 and Park 35, which is
        // also their order by name.
        ASSERT_EQ(SQLITE_OK, RawDb(m_path).Exec("DELETE FROM people WHERE name = 'O''Brien'"));
        Open();
    }
};

TEST_F(GridSync, HeaderModePutsTheFieldNamesInAFixedFirstRow)
{
    CountingGrid grid;
    grid.Prefill(2, 2);
    grid.CGridCtrl::SetTextMatrix(1, 1, "30", 1, 0); // already what will be written
    // Row offset -1 asks for the header row. The 2 by 2 grid grows to one header and three data
    // rows.
    m_store.SinkWithTavGrid(&grid, "people", -1, 0, FALSE, TRUE, 1, "name");
    EXPECT_EQ(GridTexts(grid), (Rows{{"name", "age"}, {"Kim", "30"}, {"Lee", "25"}, {"Park", "35"}}));
    EXPECT_EQ(grid.GetFixedRowCount(), 1);
    // Four rows of two columns make 8 cells; the cell already holding "30" is skipped, which
    // leaves 7 writes.
    EXPECT_EQ(grid.m_nWrites, 7);
    // The store keeps the header row and the table's field list and types.
    EXPECT_EQ(m_store.GetRowCount(), 4);
    EXPECT_EQ(m_store.GetStringData(0, 1), "age");
    EXPECT_EQ(FieldNames(), (Names{"name", "age"}));
    ASSERT_EQ(CDBControl::m_nFiledTypeArray.GetSize(), 2);
    // The codes follow the declared types: 3 for name TEXT, 1 for age INTEGER.
    EXPECT_EQ(*CDBControl::m_nFiledTypeArray.GetAt(0), 3);
    EXPECT_EQ(*CDBControl::m_nFiledTypeArray.GetAt(1), 1);
}

TEST_F(GridSync, OffsetsLeaveTheFirstRowsAndColumnsAndTheExtraRowIsEmptied)
{
    CountingGrid grid;
    grid.Prefill(7, 4);
    // Copying starts at row 2, column 1, without a header, and sorts by age descending. The 7 by 4
    // grid is cut to 2 + 3 + 1 = 6 rows and 1 + 2 = 3 columns.
    m_store.SinkWithTavGrid(&grid, "people", 2, 1, TRUE, TRUE, 2, "age");
    EXPECT_EQ(GridTexts(grid), (Rows{{"old", "old", "old"},
                                     {"old", "old", "old"},
                                     {"old", "Park", "35"},
                                     {"old", "Kim", "30"},
                                     {"old", "Lee", "25"},
                                     {"", "", ""}}));
    EXPECT_EQ(grid.GetFixedRowCount(), 0);
    // Three rows of two cells are 6 writes. Emptying the extra row takes 3 more, because it also
    // covers the column left of the offset.
    EXPECT_EQ(grid.m_nWrites, 6 + 3);
}

TEST_F(GridSync, ASecondCopyWritesOnlyTheExtraRow)
{
    CountingGrid grid;
    m_store.SinkWithTavGrid(&grid, "people", -1, 0, TRUE, TRUE, 1, "name");
    const Rows first = GridTexts(grid);
    grid.m_nWrites = 0;
    m_store.SinkWithTavGrid(&grid, "people", -1, 0, TRUE, TRUE, 1, "name");
    EXPECT_EQ(GridTexts(grid), first);
    // Header and data match what is already shown, so no cell of theirs is written. The extra
    // row's two cells are written again although they are already empty.
    EXPECT_EQ(grid.m_nWrites, 2);

    ASSERT_EQ(SQLITE_OK, RawDb(m_path).Exec("UPDATE people SET age = 31 WHERE name = 'Kim'"));
    grid.m_nWrites = 0;
    // Without the extra row, the one changed age is the single write left.
    m_store.SinkWithTavGrid(&grid, "people", -1, 0, FALSE, TRUE, 1, "name");
    EXPECT_EQ(grid.GetTextMatrix(1, 1), "31");
    EXPECT_EQ(grid.m_nWrites, 1);
}

TEST_F(GridSync, WithoutLoadingOnlyTheHeaderIsCopied)
{
    CountingGrid grid;
    // With loading off, the grid gets the header and the requested extra row, but none of the
    // three people.
    m_store.SinkWithTavGrid(&grid, "people", -1, 0, TRUE, FALSE, 0, "");
    EXPECT_EQ(GridTexts(grid), (Rows{{"name", "age"}, {"", ""}}));
    EXPECT_EQ(grid.GetFixedRowCount(), 1);
}

TEST_F(GridSync, ATableWithoutRowsGivesAHeaderOfNoColumns)
{
    ASSERT_EQ(SQLITE_OK, RawDb(m_path).Exec("CREATE TABLE empty(a, b)"));
    CountingGrid grid;
    // Prefilled larger than the result, so the test also shows that the grid shrinks.
    grid.Prefill(3, 3);
    // The engine's table result carries no column names when there are no rows, so the header row
    // remains but has no columns and nothing is written.
    m_store.SinkWithTavGrid(&grid, "empty", -1, 0, FALSE, TRUE, 0, "");
    EXPECT_EQ(m_store.GetRowCount(), 1);
    EXPECT_EQ(m_store.GetColumnCount(), 0);
    EXPECT_EQ(grid.GetRows(), 1);
    EXPECT_EQ(grid.GetColumnCount(), 0);
    EXPECT_EQ(grid.m_nWrites, 0);
    EXPECT_EQ(CDBControl::m_nFiledTypeArray.GetSize(), 0);
}

TEST_F(GridSync, AMissingTableShowsTheStopBoxAndCopiesNothing)
{
    CountingGrid grid;
    m_store.SinkWithTavGrid(&grid, "missing", 0, 0, FALSE, TRUE, 0, "");
    ASSERT_EQ(m_boxes.boxes().size(), 1u);
    EXPECT_EQ(m_boxes.boxes()[0].text, "no such table: missing");
    EXPECT_EQ(grid.GetRows(), 0);
}

class WorkbookSheet : public StoreTest, public testing::WithParamInterface<UINT> {};

TEST_P(WorkbookSheet, IsOpenedAndClosedWithoutSavingOrTheFailureShown)
{
    // The parameter is the ANSI code page in force, 949 for Korean or 65001 for UTF-8. Sheet names
    // and message texts are converted to it before they are passed or compared.
    qdbtest::CodePageScope codePage(GetParam());
    const std::string path = m_dir.file("report.xlsx");
    ASSERT_TRUE(WriteWorkbook(path, {"Summary", "한글"}));
    const std::string before = FileBytes(path);

    EXPECT_EQ(m_store.SetDBSinkWithExcel(path.c_str(), InCodePage("한글", GetParam()).c_str()), TRUE);
    // A sheet that is not in the workbook gives FALSE silently; the box is kept for a file that
    // cannot be opened.
    EXPECT_EQ(m_store.SetDBSinkWithExcel(path.c_str(), "Missing"), FALSE);
    EXPECT_TRUE(m_boxes.boxes().empty());
    // Equal bytes show that neither the successful nor the failed call saved the workbook.
    EXPECT_EQ(FileBytes(path), before);

    const std::string text = m_dir.file("notes.xlsx");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next call reads it.
    std::ofstream(text) << "no workbook";
    EXPECT_EQ(m_store.SetDBSinkWithExcel(text.c_str(), "Summary"), FALSE);
    ASSERT_EQ(m_boxes.boxes().size(), 1u);
    EXPECT_EQ(m_boxes.boxes()[0].text, InCodePage("DB용 엑셀파일 열기에 실패하였습니다.", GetParam()));
    EXPECT_EQ(m_boxes.boxes()[0].style, MB_OK);
}

INSTANTIATE_TEST_SUITE_P(CodePages, WorkbookSheet, testing::Values(949u, 65001u));

// std::bad_alloc escaped SetDBSinkWithExcel for a workbook of millions of
// sheets under a memory limit; now the workbook fails to open as any other.
TEST_F(StoreTest, AWorkbookOfMillionsOfSheetsFailsToOpenWithItsMessage)
{
    const std::string bomb = m_dir.file("sheets.xlsx");
    ASSERT_TRUE(qdbtest::WriteZip(bomb, {{"xl/workbook.xml", qdbtest::WorkbookPart(qdbtest::SheetEntries(5000000))}}));
    // The memory limit of 256 << 20 = 268435456 bytes applies to a child, so the test process
    // itself is not restricted.
    const qdbtest::ChildOutcome outcome = qdbtest::RunInLimitedChild(
        [&] {
            // The box is checked inside the child, and the result leaves as an exit code: 10 when
            // the call did not return FALSE, 11 when the box is absent or differs, 0 when both are
            // right.
            qdbtest::MessageBoxRecorder boxes;
            if (m_store.SetDBSinkWithExcel(bomb.c_str(), "s") != FALSE)
                return 10;
            const bool shown = boxes.boxes().size() == 1 &&
                               boxes.boxes()[0].text ==
                                   qdbtest::InCodePage("DB용 엑셀파일 열기에 실패하였습니다.", AfxGetAnsiCodePage());
            return shown ? 0 : 11;
        },
        size_t(256) << 20, 60);
    EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
}

} // namespace
} // namespace gridtest
