// qdb grid FILE TABLE: the table loaded through the grid-table store into a
// grid, as an application's grid shows it, printed cell by cell.
#include <vector>

#include "commands.h"
#include "database.h"
#include "encoding.h"
#include "failure.h"
#include "output.h"

namespace qdbtool {

namespace {

struct GridRequest {
    std::string file;
    std::string table;
    bool bNoHeader = false;
    std::string sortField;
    bool bDescending = false;
    FormatChoice format;
};

void PrintGrid(const CGridCtrl &grid, const GridRequest &request)
{
    Output out;
    const auto writer = MakeResultWriter(request.format, out);
    const int headerRows = grid.GetFixedRowCount();
    ColumnNames columns;
    for (int col = 0; col < grid.GetColumnCount(); ++col)
        columns.push_back(headerRows > 0 ? grid.GetTextMatrix(0, col).str() : std::to_string(col + 1));
    writer->Begin(columns);
    std::vector<CString> texts(static_cast<size_t>(grid.GetColumnCount()));
    std::vector<Cell> cells(texts.size());
    for (int row = headerRows; row < grid.GetRows(); ++row) {
        for (size_t col = 0; col < texts.size(); ++col) {
            texts[col] = grid.GetTextMatrix(row, static_cast<int>(col));
            cells[col] = {CellKind::Text, texts[col].str()};
        }
        writer->Row(cells);
    }
    writer->End();
    out.Flush();
}

void RunGrid(const GridRequest &request)
{
    const CString path = ArgumentText(request.file, "the file name");
    const CString table = ArgumentText(request.table, "the table name");
    const CString sortField = ArgumentText(request.sortField, "the sort field");
    // The store creates a missing file, and asks for one through the file
    // dialog when the name is empty: neither is what is asked here.
    if (!Exists(path))
        throw WorkFailure(request.file + ": no such file");
    CDBControl store;
    if (store.OpenDBFile(path) != 0)
        FailWithLibraryWords(request.file + ": cannot open");
    // The copy into the grid tells nothing of a failure: a load without a
    // target first asks the engine, and answers its code without a box.
    ForgetLibraryWords();
    const int code = store.GetDBDataAll(nullptr, table, 0, "");
    if (code != 0)
        FailWithLibraryWords(request.file + ": cannot load the table " + request.table + " (engine code " +
                             std::to_string(code) + ")");
    const long order = sortField.IsEmpty() ? 0 : request.bDescending ? 2 : 1;
    CGridCtrl grid;
    // A negative row offset is the store's header mode: a fixed first row of field names.
    store.SinkWithTavGrid(&grid, table, request.bNoHeader ? 0 : -1, 0, FALSE, TRUE, order, sortField);
    PrintGrid(grid, request);
}

} // namespace

void AddGridCommand(CLI::App &app, Invocation &invocation)
{
    auto request = std::make_shared<GridRequest>();
    CLI::App *grid = AddSubcommand(
        app, "grid", "A table as the grid-table store fills a grid",
        "Load TABLE of FILE through the grid-table store and print the grid it fills: in the store's header "
        "mode (the default) a fixed first row of field names, which the formats show as the header; "
        "without it the columns are numbered. Cells are texts, as the grid holds them.");
    grid->add_option("file", request->file, "The database file")->required()->type_name("FILE");
    grid->add_option("table", request->table, "The table to load")->required()->type_name("TABLE");
    grid->add_flag("--no-header", request->bNoHeader, "Load without the header row (row offset 0)");
    grid->add_option("--sort", request->sortField, "Sort the rows by this field, ascending")->type_name("FIELD");
    grid->add_flag("--descending", request->bDescending, "With --sort: descending");
    AddFormatOptions(*grid, request->format);
    AddCommonOptions(*grid, invocation);
    grid->callback([request, &invocation] { invocation.work = [request] { RunGrid(*request); }; });
}

} // namespace qdbtool
