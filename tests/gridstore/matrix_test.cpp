// The cell matrix: growth, shrink, inserting rows and access outside it.

#include <set>

#include "store_fixture.h"

namespace gridtest {
namespace {

// Fills every cell with "r,c".
void Label(CDBControl &control)
{
    for (int row = 0; row < control.GetRowCount(); ++row)
        for (int col = 0; col < control.GetColumnCount(); ++col)
            control.SetStringData(row, col, (std::to_string(row) + "," + std::to_string(col)).c_str());
}

// Every cell of the matrix exists and is a cell of its own.
void ExpectEveryCellOwn(const CDBControl &control)
{
    std::set<const CStringDB *> seen;
    for (int row = 0; row < control.GetRowCount(); ++row)
        for (int col = 0; col < control.GetColumnCount(); ++col) {
            const CStringDB *cell = control.GetStringDB(row, col);
            ASSERT_NE(cell, nullptr) << row << "," << col;
            EXPECT_TRUE(seen.insert(cell).second) << row << "," << col;
        }
}

TEST(CellMatrix, GrowingRowsKeepsTextsAndAddsEmptyCells)
{
    CDBControl control;
    control.SetColumnCount(2);
    control.SetRowCount(2);
    Label(control);
    EXPECT_EQ(control.SetRowCount(5), TRUE);
    EXPECT_EQ(CellsOf(control), (Rows{{"0,0", "0,1"}, {"1,0", "1,1"}, {"", ""}, {"", ""}, {"", ""}}));
    ExpectEveryCellOwn(control);

    control.SetRowCount(1);
    EXPECT_EQ(CellsOf(control), (Rows{{"0,0", "0,1"}}));
}

TEST(CellMatrix, ShrinkingColumnsLosesTheirTextsAndGrowingBackGivesEmptyCells)
{
    CDBControl control;
    control.SetRowCount(2);
    control.SetColumnCount(4);
    Label(control);
    control.SetColumnCount(2);
    EXPECT_EQ(CellsOf(control), (Rows{{"0,0", "0,1"}, {"1,0", "1,1"}}));
    control.SetColumnCount(4);
    EXPECT_EQ(CellsOf(control), (Rows{{"0,0", "0,1", "", ""}, {"1,0", "1,1", "", ""}}));
    ExpectEveryCellOwn(control);
}

// Rows made with columns hold those cells together, and cells of columns
// added later on their own: both kinds follow the same rules, and a cell
// keeps its address while its column exists.
TEST(CellMatrix, CellsMadeWithTheRowAndCellsAddedLaterFollowTheSameRules)
{
    CDBControl control;
    control.SetColumnCount(3);
    control.SetRowCount(2);
    Label(control);
    const CStringDB *first = control.GetStringDB(1, 0);
    control.SetColumnCount(5);
    control.SetStringData(1, 4, "added");
    EXPECT_EQ(CellsOf(control), (Rows{{"0,0", "0,1", "0,2", "", ""}, {"1,0", "1,1", "1,2", "", "added"}}));
    control.SetColumnCount(1);
    EXPECT_EQ(CellsOf(control), (Rows{{"0,0"}, {"1,0"}}));
    control.SetColumnCount(4);
    EXPECT_EQ(CellsOf(control), (Rows{{"0,0", "", "", ""}, {"1,0", "", "", ""}}));
    EXPECT_EQ(control.GetStringDB(1, 0), first);
    ExpectEveryCellOwn(control);
    control.InsertRow(1);
    EXPECT_EQ(CellsOf(control), (Rows{{"0,0", "", "", ""}, {"", "", "", ""}, {"1,0", "", "", ""}}));
    EXPECT_EQ(control.GetStringDB(2, 0), first);
}

TEST(CellMatrix, ZeroRowsKeepsTheColumnsButDeleteAllItemsClearsBoth)
{
    CDBControl control;
    control.SetRowCount(3);
    control.SetColumnCount(3);
    control.SetRowCount(0);
    EXPECT_EQ(control.GetRowCount(), 0);
    EXPECT_EQ(control.GetColumnCount(), 3);

    control.SetRowCount(2);
    EXPECT_EQ(control.DeleteAllItems(), TRUE);
    EXPECT_EQ(control.GetRowCount(), 0);
    EXPECT_EQ(control.GetColumnCount(), 0);
    EXPECT_EQ(control.GetStringDB(0, 0), nullptr);
}

TEST(CellMatrix, NegativeCountsCountAsZero)
{
    CDBControl control;
    control.SetRowCount(2);
    control.SetColumnCount(2);
    EXPECT_EQ(control.SetColumnCount(-3), TRUE);
    EXPECT_EQ(control.GetColumnCount(), 0);
    EXPECT_EQ(control.SetRowCount(-1), TRUE);
    EXPECT_EQ(control.GetRowCount(), 0);
}

TEST(CellMatrix, InsertRowBeforeAnExistingRowMovesTheFollowingRowsDown)
{
    CDBControl control;
    control.SetColumnCount(1);
    control.SetRowCount(5);
    Label(control);
    EXPECT_EQ(control.InsertRow(2), 2);
    EXPECT_EQ(CellsOf(control), (Rows{{"0,0"}, {"1,0"}, {""}, {"2,0"}, {"3,0"}, {"4,0"}}));
    ExpectEveryCellOwn(control);
}

TEST(CellMatrix, InsertRowRefusesAnIndexThatIsNotAnExistingRow)
{
    CDBControl control;
    EXPECT_EQ(control.InsertRow(0), -1);
    EXPECT_EQ(control.GetRowCount(), 0);
    EXPECT_EQ(control.GetColumnCount(), 0);

    control.SetColumnCount(2);
    control.SetRowCount(3);
    EXPECT_EQ(control.InsertRow(3), -1);
    EXPECT_EQ(control.GetRowCount(), 3);
}

TEST(CellMatrix, AppendingGivesAControlWithoutColumnsOneColumn)
{
    CDBControl control;
    EXPECT_EQ(control.InsertRow(-1), 0);
    EXPECT_EQ(CellsOf(control), (Rows{{""}}));

    control.SetColumnCount(2);
    control.SetStringData(0, 1, "kept");
    EXPECT_EQ(control.InsertRow(-5), 1);
    EXPECT_EQ(CellsOf(control), (Rows{{"", "kept"}, {"", ""}}));
    ExpectEveryCellOwn(control);
}

TEST(CellMatrix, AccessOutsideTheMatrixReadsEmptyAndChangesNothing)
{
    CDBControl control;
    control.SetRowCount(2);
    control.SetColumnCount(3);
    Label(control);
    const Rows before = CellsOf(control);
    const struct {
        int row, col;
    } outside[] = {{-1, 0}, {0, -1}, {2, 0}, {0, 3}, {2, 3}, {-1, -1}, {1000000, 0}};
    for (const auto &at : outside) {
        EXPECT_EQ(control.GetStringDB(at.row, at.col), nullptr) << at.row << "," << at.col;
        EXPECT_EQ(control.GetStringData(at.row, at.col), "") << at.row << "," << at.col;
        control.SetStringData(at.row, at.col, "changed");
    }
    EXPECT_EQ(CellsOf(control), before);
}

// Cells of a derived control's own classes: one larger than a CStringDB, one
// of its size; each counts its destruction.
int g_destroyed = 0;
struct LargerCell : CStringDB {
    explicit LargerCell(const char *text) : extra(7) { m_strText = text; }
    ~LargerCell() override { ++g_destroyed; }
    long extra;
};
struct SameSizeCell : CStringDB {
    explicit SameSizeCell(const char *text) { m_strText = text; }
    ~SameSizeCell() override { ++g_destroyed; }
};

// A derived control that replaces cells and rows through the protected rows.
class ReplacingControl : public CDBControl {
public:
    CObArray &Row(int row) { return *static_cast<CObArray *>(m_arRows[row]); }
    void ReplaceCell(int row, int col, CStringDB *cell)
    {
        delete Row(row).GetAt(col);
        Row(row).SetAt(col, cell);
    }
    // The row's cells move into an object array the control makes itself.
    void ReplaceRow(int row)
    {
        auto *own = new CObArray;
        own->Append(Row(row));
        Row(row).RemoveAll();
        delete &Row(row);
        m_arRows[row] = own;
    }
};

// Cells and rows stay objects of their own: a derived control may replace
// them with objects of its own classes and delete what it took out, and the
// store reads, keeps, shrinks and destroys those as they were made (each
// destroyed once; the sanitizer build checks that each block goes back to
// where it came from).
TEST(CellMatrix, CellsAndRowsADerivedControlPutsInAreKeptAndDestroyedAsMade)
{
    g_destroyed = 0;
    {
        ReplacingControl control;
        control.SetColumnCount(3);
        control.SetRowCount(3);
        Label(control);
        control.ReplaceCell(0, 0, new LargerCell("larger"));
        control.ReplaceCell(1, 2, new SameSizeCell("same size"));
        control.ReplaceRow(2);
        control.SetStringData(2, 1, "own row");
        EXPECT_EQ(CellsOf(control),
                  (Rows{{"larger", "0,1", "0,2"}, {"1,0", "1,1", "same size"}, {"2,0", "own row", "2,2"}}));
        ExpectEveryCellOwn(control);

        control.SetColumnCount(2); // the same-size cell goes
        EXPECT_EQ(g_destroyed, 1);
        control.InsertRow(0);
        EXPECT_EQ(CellsOf(control), (Rows{{"", ""}, {"larger", "0,1"}, {"1,0", "1,1"}, {"2,0", "own row"}}));
        EXPECT_NE(dynamic_cast<LargerCell *>(control.GetStringDB(1, 0)), nullptr);
    }
    EXPECT_EQ(g_destroyed, 2) << "the larger cell went with the control";
}

} // namespace
} // namespace gridtest
