// Loading a table of five columns into a grid-table store with GetDBDataAll,
// beside a raw engine loop that fills the same strings (one CString per cell
// in one array). GridLoad reloads the same target (or array) again and
// again, as a grid is refreshed; GridFirstLoad loads into a fresh target each
// time (the argument: 10,000 to 1,000,000 rows). Built with the heap counter
// (bench_grid_load_heap), each case also reports the blocks allocated per
// row and the heap a loaded table holds per cell.
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <qdb/qdb.h>

#include "bench_support.h"
#include "heap_counter.h"

namespace {

const int kColumns = 5;
const long kReloadRows = 100000;
const char kLoad[] = "select * from grid";

// The database file of a size, made once per run in a temporary folder.
const std::string &DatabasePath(long rows)
{
    static const qdbbench::TempFolder folder;
    static std::map<long, std::string> paths;
    std::string &path = paths[rows];
    if (path.empty()) {
        path = folder.file("grid-" + std::to_string(rows) + ".qdb");
        const std::string fill =
            "CREATE TABLE grid(id INTEGER, name TEXT, city TEXT, amount FLOAT, code TEXT);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(rows) +
            ") INSERT INTO grid SELECT i, 'part ' || i, 'city ' || (i % 97), i * 0.25, 'C-' || (i % 1000) FROM n;";
        qdbbench::BuildDatabase(path, fill.c_str());
    }
    return path;
}

// Blocks per row and heap per cell of the table that load leaves, which the
// caller keeps until after this returns.
template <class Load> void ReportHeap(benchmark::State &state, long rows, Load load)
{
    qdbbench::ReportHeapPerRow(state, static_cast<double>(rows), load);
    if (state.counters.count("kept_heap_per_row") != 0)
        state.counters["heap_per_cell"] = state.counters["kept_heap_per_row"].value / kColumns;
}

// The raw loop: the cells as CStrings in one array, the way a caller without
// the store would hold them.
__attribute__((noinline)) void LoadRaw(sqlite3 *db, std::vector<CString> &cells)
{
    cells.clear();
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, kLoad, -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(statement);
        for (int col = 0; col < columns; ++col) {
            const unsigned char *text = sqlite3_column_text(statement, col);
            cells.emplace_back(text ? reinterpret_cast<const char *>(text) : "");
        }
    }
    sqlite3_finalize(statement);
}

void GridLoad_qdb(benchmark::State &state)
{
    CDBControl store;
    if (store.OpenDBFile(DatabasePath(kReloadRows).c_str()) != SQLITE_OK)
        state.SkipWithError("cannot open the database");
    CDBControl target;
    for (auto _ : state) {
        store.GetDBDataAll(&target, "grid", 0, "");
        benchmark::DoNotOptimize(target.GetStringDB(kReloadRows - 1, kColumns - 1));
    }
    if (target.GetRowCount() != kReloadRows || target.GetColumnCount() != kColumns)
        state.SkipWithError("the store did not load every row");
    state.SetItemsProcessed(state.iterations() * kReloadRows);
}

void GridLoad_raw(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(DatabasePath(kReloadRows).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    std::vector<CString> cells;
    for (auto _ : state) {
        LoadRaw(db, cells);
        benchmark::DoNotOptimize(cells.data());
    }
    if (cells.size() != static_cast<size_t>(kReloadRows) * kColumns)
        state.SkipWithError("the raw loop did not load every row");
    state.SetItemsProcessed(state.iterations() * kReloadRows);
    sqlite3_close(db);
}

// A first load: a fresh target (or array) each time, destroyed after it. One
// load is a function of its own, so that an instruction count can be limited
// to it (valgrind --toggle-collect='*FirstLoadOnce_*').
__attribute__((noinline)) void FirstLoadOnce_qdb(CDBControl &store, long rows)
{
    CDBControl target;
    store.GetDBDataAll(&target, "grid", 0, "");
    benchmark::DoNotOptimize(target.GetStringDB(static_cast<int>(rows) - 1, kColumns - 1));
}

void GridFirstLoad_qdb(benchmark::State &state)
{
    const long rows = state.range(0);
    CDBControl store;
    if (store.OpenDBFile(DatabasePath(rows).c_str()) != SQLITE_OK)
        state.SkipWithError("cannot open the database");
    for (auto _ : state)
        FirstLoadOnce_qdb(store, rows);
    state.SetItemsProcessed(state.iterations() * rows);
    CDBControl kept;
    ReportHeap(state, rows, [&] { store.GetDBDataAll(&kept, "grid", 0, ""); });
}

__attribute__((noinline)) void FirstLoadOnce_raw(sqlite3 *db)
{
    std::vector<CString> cells;
    LoadRaw(db, cells);
    benchmark::DoNotOptimize(cells.data());
}

void GridFirstLoad_raw(benchmark::State &state)
{
    const long rows = state.range(0);
    sqlite3 *db = nullptr;
    sqlite3_open_v2(DatabasePath(rows).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    for (auto _ : state)
        FirstLoadOnce_raw(db);
    state.SetItemsProcessed(state.iterations() * rows);
    std::vector<CString> kept;
    ReportHeap(state, rows, [&] { LoadRaw(db, kept); });
    sqlite3_close(db);
}

BENCHMARK(GridLoad_qdb)->Unit(benchmark::kMillisecond);
BENCHMARK(GridLoad_raw)->Unit(benchmark::kMillisecond);
BENCHMARK(GridFirstLoad_qdb)->ArgName("rows")->Arg(100000)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(GridFirstLoad_raw)->ArgName("rows")->Arg(100000)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
