// The platform's in-memory grid control and file dialog.

#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace qdbtest {
namespace {

TEST(GridControl, ResizingKeepsTheTextsOfTheCellsThatStay)
{
    CGridCtrl grid;
    grid.SetRowCount(2, 0);
    grid.SetColumnCount(3, 0);
    // Each cell holds its row and column digits, so row 1, column 2 reads "12" and a text that
    // moved would show.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            EXPECT_TRUE(grid.SetTextMatrix(row, col, (std::to_string(row) + std::to_string(col)).c_str(), 1, 0));
    // Dropping column 2 has to discard "02" and "12" for good: when the column comes back below,
    // its cells are empty.
    grid.SetColumnCount(2, 0);
    grid.SetRowCount(3, 0);
    EXPECT_EQ(GridTexts(grid), (Rows{{"00", "01"}, {"10", "11"}, {"", ""}}));
    grid.SetColumnCount(3, 0);
    EXPECT_EQ(GridTexts(grid), (Rows{{"00", "01", ""}, {"10", "11", ""}, {"", "", ""}}));
    grid.SetRowCount(-4, 0);
    EXPECT_EQ(grid.GetRows(), 0);
    EXPECT_EQ(grid.GetColumnCount(), 3);
}

TEST(GridControl, CellsOutsideTheGridReadEmptyAndCannotBeWritten)
{
    CGridCtrl grid;
    grid.SetRowCount(2, 0);
    grid.SetColumnCount(2, 0);
    // Each position lies one step outside one edge of the 2 by 2 grid, whose valid indexes are 0
    // and 1.
    const struct {
        int row, col;
    } outside[] = {{-1, 0}, {0, -1}, {2, 0}, {0, 2}};
    for (const auto &at : outside) {
        EXPECT_FALSE(grid.SetTextMatrix(at.row, at.col, "x", 1, 0)) << at.row << "," << at.col;
        EXPECT_EQ(grid.GetTextMatrix(at.row, at.col), "") << at.row << "," << at.col;
    }
    // A refused write must not land elsewhere, as (0, 2) would in (1, 0) if the index were worked
    // out without a column check.
    EXPECT_EQ(GridTexts(grid), (Rows{{"", ""}, {"", ""}}));
}

TEST(GridControl, FixedRowsNeverOutnumberTheRows)
{
    CGridCtrl grid;
    // The grid has no rows yet, so two fixed rows raise the row count to 2; cutting it to 1 below
    // pulls the fixed count down too.
    grid.SetFixedRowCount(2);
    EXPECT_EQ(grid.GetRows(), 2);
    EXPECT_EQ(grid.GetFixedRowCount(), 2);
    grid.SetRowCount(1, 0);
    EXPECT_EQ(grid.GetFixedRowCount(), 1);
}

// Records the dialog it is given and chooses a fixed file.
int ChooseReport(CFileDialog &dialog)
{
    EXPECT_TRUE(dialog.IsOpenFileDialog());
    EXPECT_EQ(dialog.GetDefaultExt(), "qdb");
    dialog.SetPathName("/data/reports/march.total.qdb");
    return IDOK;
}

// Stores a path but does not confirm it.
int ChooseAndCancel(CFileDialog &dialog)
{
    dialog.SetPathName("/data/ignored.qdb");
    return IDNO;
}

TEST(FileDialog, TheHandlerAnswersForTheUser)
{
    // The handler is shared state outside the dialog, so the old one is kept and put back at the
    // end.
    const AFX_FILEDIALOG_HANDLER previous = AfxSetFileDialogHandler(&ChooseReport);
    CFileDialog dialog(TRUE, "qdb", "*.qdb");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), "/data/reports/march.total.qdb");
    EXPECT_EQ(dialog.GetFileName(), "march.total.qdb");
    EXPECT_EQ(dialog.GetFileExt(), "qdb");
    // The title loses just the last extension.
    EXPECT_EQ(dialog.GetFileTitle(), "march.total");
    EXPECT_EQ(dialog.GetFlags(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);

    AfxSetFileDialogHandler(&ChooseAndCancel);
    // An answer other than IDOK becomes IDCANCEL, and neither the handler's path nor the one from
    // the first run stays.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.GetPathName(), "");

    // Setting a handler returns the one it replaces, so this line restores and checks at once.
    EXPECT_EQ(AfxSetFileDialogHandler(previous), &ChooseAndCancel);
}

TEST(FileDialog, TheDefaultHandlerCancels)
{
    const AFX_FILEDIALOG_HANDLER previous = AfxSetFileDialogHandler(nullptr);
    CFileDialog dialog(FALSE);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.GetFileName(), "");
    EXPECT_EQ(dialog.GetFileExt(), "");
    AfxSetFileDialogHandler(previous);
}

} // namespace
} // namespace qdbtest
