// The grid-table store chapter: a table loaded into a store, a row changed,
// the schema listed, and the filled grid printed as an aligned table.
#include <algorithm>
#include <string>
#include <vector>

#include <qdb/qdb.h>

#include "tour.h"

namespace {

// The store shows its failures in message boxes; the tour prints them.
int PrintMessageBox(const char *text, UINT, UINT)
{
    // Answers IDOK, as if the user had pressed the button, so the store carries on without waiting
    // for a dialog.
    tour::Step("the store reported: \"%s\"", text);
    return IDOK;
}

// Every code without a case of its own reads as text, among them 3, the code given to name and
// dept below.
const char *TypeName(long code)
{
    switch (code) {
    case 1: return "integer";
    case 2: return "float";
    case 4: return "blob";
    default: return "text";
    }
}

// Works in two passes over the same cells: the first finds the widest text of each column, the
// second pads every cell to that width.
void PrintGrid(const CGridCtrl &grid)
{
    std::vector<size_t> widths(static_cast<size_t>(grid.GetColumnCount()), 0);
    for (int row = 0; row < grid.GetRows(); ++row)
        for (int col = 0; col < grid.GetColumnCount(); ++col)
            widths[static_cast<size_t>(col)] = std::max(widths[static_cast<size_t>(col)],
                                                        static_cast<size_t>(grid.GetTextMatrix(row, col).GetLength()));
    for (int row = 0; row < grid.GetRows(); ++row) {
        std::string line;
        for (int col = 0; col < grid.GetColumnCount(); ++col) {
            const CString text = grid.GetTextMatrix(row, col);
            // The subtraction is unsigned, but cannot wrap, because the width is the maximum over
            // all rows, this one included. In a column 10 wide, "Sales" gets 5 spaces.
            line += "| " + text.str() + std::string(widths[static_cast<size_t>(col)] - text.GetLength(), ' ') + " ";
        }
        tour::Step("    %s|", line.c_str());
        // A rule follows each heading row. Its width + 2 dashes cover the text and the blank on
        // either side of it.
        if (row < grid.GetFixedRowCount()) {
            std::string rule;
            for (size_t width : widths)
                rule += "|" + std::string(width + 2, '-');
            tour::Step("    %s|", rule.c_str());
        }
    }
}

} // namespace

// The variable ok carries the result: after a failure the later "ok &&" steps are skipped, though
// the messages still print. There is no early return, so that the message box handler is put back
// at the end.
bool TourGridStore(const std::string &folder)
{
    tour::Chapter("The grid-table store");
    // Installed before the store is opened, so that a failure to open is printed too.
    const AFX_MESSAGEBOX_HANDLER previous = AfxSetMessageBoxHandler(&PrintMessageBox);
    const std::string path = folder + "/tour-grid.qdb";
    CDBControl store;
    // The store's calls report success as 0, hence the comparisons throughout.
    bool ok = store.OpenDBFile(path.c_str()) == 0;
    if (ok) {
        tour::Step("opened the database file %s", path.c_str());
        CString ignored;
        // Clears the table of an earlier run, which would stand in the way of CreateDBTable; on a
        // new file IF EXISTS makes it do nothing.
        store.RunQueryDirect("DROP TABLE IF EXISTS staff", ignored, FALSE);

        CStringArray names;
        CLongArray codes;
        // Name and type code sit side by side here and are then split into two arrays that must
        // keep the same order.
        const struct {
            const char *name;
            long code;
        } columns[] = {{"id", 0}, {"name", 3}, {"dept", 3}, {"salary", 2}};
        for (const auto &column : columns) {
            names.Add(column.name);
            codes.Add(new long(column.code));
        }
        ok = store.CreateDBTable("staff", names, codes) == 0;
        tour::Step("created the table staff: id (key), name, dept, salary");

        // The values are formatted into the SQL text, so a quote inside one must be doubled:
        // O''Neil is stored as O'Neil.
        ok = ok && store.InsertDBData("staff", "%d, '%s', '%s', %.1f", 1, "Kim Ji-woo", "Sales", 3200.0) == 0 &&
             store.InsertDBData("staff", "%d, '%s', '%s', %.1f", 2, "Lee Min-ho", "Design", 3900.0) == 0 &&
             store.InsertDBData("staff", "%d, '%s', '%s', %.1f", 3, "Park O''Neil", "Support", 2800.0) == 0;
        tour::Step("inserted three rows, one with a quote in its name");

        ok = ok && store.GetDBDataAll(&store, "staff", 1, "name") == 0;
        tour::Step("loaded the table into the store, sorted by name: %ld rows of %ld columns", store.GetRowCount(),
                   store.GetColumnCount());

        // One text per column in table order, the key included.
        CStringArray values;
        for (const char *value : {"2", "Lee Min-ho", "Research", "4100.5"})
            values.Add(value);
        ok = ok && store.ModifyData("staff", "id", "2", values) == 0;
        tour::Step("changed row 2: Lee Min-ho moved to Research, salary 4100.5 (now \"%s\" in the file)",
                   static_cast<const char *>(store.GetDataOnFindDB("staff", "id", "2", "dept", 0, "")));
        // Drops the salary, leaving three values for four columns.
        values.RemoveAt(3);
        tour::Step("a change with one value missing is refused:");
        // The refusal is expected, so its code is printed and not folded into ok.
        const int refused = store.ModifyData("staff", "id", "2", values);
        tour::Step("with code %d (out of range), and the row is as it was", refused);

        CStringArray tables;
        store.GetTableName(tables);
        for (int i = 0; i < tables.GetSize(); ++i)
            tour::Step("the file holds the table %s with %ld rows", static_cast<const char *>(tables[i]),
                       store.GetCountData(tables[i]));

        CGridCtrl grid;
        store.SinkWithTavGrid(&grid, "staff", -1, 0, FALSE, TRUE, 1, "name");
        // Names and types are static members of CDBControl, shared by all stores and not kept per
        // object, so they are read before any other store is used. The type array holds pointers,
        // hence the dereference.
        for (int i = 0; i < CDBControl::m_szFieldNameArray.GetSize(); ++i)
            tour::Step("field %d: %s, %s", i, static_cast<const char *>(CDBControl::m_szFieldNameArray[i]),
                       TypeName(*CDBControl::m_nFiledTypeArray.GetAt(i)));
        tour::Step("copied the table into a grid of %d rows (one heading row) and %d columns:", grid.GetRows(),
                   grid.GetColumnCount());
        PrintGrid(grid);
        // One heading row and three records; the accepted change replaced a row and the refused
        // one added none.
        ok = ok && grid.GetRows() == 4;
    } else {
        tour::Step("could not open the database file %s", path.c_str());
    }
    // Runs whether or not the file could be opened, so the tour's handler does not outlive this
    // chapter.
    AfxSetMessageBoxHandler(previous);
    return ok;
}
