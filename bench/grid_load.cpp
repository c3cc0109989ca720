// Loading 100,000 rows of four columns into a grid-table store with
// GetDBDataAll, beside a raw engine loop that fills the same strings (one
// CString per cell). GridLoad reloads the same target (or array) again and
// again, as a grid is refreshed, and reports the heap memory the loaded table
// holds per cell; GridFirstLoad loads into a fresh target each time.
#include <malloc.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <qdb/qdb.h>

#include "bench_support.h"

namespace {

const int kRows = 100000;
const int kColumns = 4;
const char kLoad[] = "select * from grid";

// The database file, made once per run in a temporary folder.
const std::string &DatabasePath()
{
    static const qdbbench::TempFolder folder;
    static const std::string path = [] {
        std::string file = folder.file("grid.qdb");
        qdbbench::BuildDatabase(file,
                                "CREATE TABLE grid(id INTEGER, name TEXT, city TEXT, amount FLOAT);"
                                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                                "INSERT INTO grid SELECT i, 'part ' || i, 'city ' || (i % 97), i * 0.25 FROM n;");
        return file;
    }();
    return path;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

void ReportPerCell(benchmark::State &state, size_t before, size_t after)
{
    state.counters["heap_bytes_per_cell"] = static_cast<double>(after - before) / (kRows * kColumns);
    state.counters["cells"] = kRows * kColumns;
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
    if (store.OpenDBFile(DatabasePath().c_str()) != SQLITE_OK)
        state.SkipWithError("cannot open the database");
    CDBControl target;
    for (auto _ : state) {
        store.GetDBDataAll(&target, "grid", 0, "");
        benchmark::DoNotOptimize(target.GetStringDB(kRows - 1, kColumns - 1));
    }
    if (target.GetRowCount() != kRows || target.GetColumnCount() != kColumns)
        state.SkipWithError("the store did not load every row");
    target.DeleteAllItems();
    const size_t before = HeapInUse();
    store.GetDBDataAll(&target, "grid", 0, "");
    ReportPerCell(state, before, HeapInUse());
}

void GridLoad_raw(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(DatabasePath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    std::vector<CString> cells;
    for (auto _ : state) {
        LoadRaw(db, cells);
        benchmark::DoNotOptimize(cells.data());
    }
    if (cells.size() != static_cast<size_t>(kRows) * kColumns)
        state.SkipWithError("the raw loop did not load every row");
    std::vector<CString>().swap(cells);
    const size_t before = HeapInUse();
    LoadRaw(db, cells);
    ReportPerCell(state, before, HeapInUse());
    sqlite3_close(db);
}

// A first load: a fresh target (or array) each time, destroyed after it. One
// load is a function of its own, so that an instruction count can be limited
// to it (valgrind --toggle-collect='*FirstLoadOnce_*').
__attribute__((noinline)) void FirstLoadOnce_qdb(CDBControl &store)
{
    CDBControl target;
    store.GetDBDataAll(&target, "grid", 0, "");
    benchmark::DoNotOptimize(target.GetStringDB(kRows - 1, kColumns - 1));
}

void GridFirstLoad_qdb(benchmark::State &state)
{
    CDBControl store;
    if (store.OpenDBFile(DatabasePath().c_str()) != SQLITE_OK)
        state.SkipWithError("cannot open the database");
    for (auto _ : state)
        FirstLoadOnce_qdb(store);
}

__attribute__((noinline)) void FirstLoadOnce_raw(sqlite3 *db)
{
    std::vector<CString> cells;
    LoadRaw(db, cells);
    benchmark::DoNotOptimize(cells.data());
}

void GridFirstLoad_raw(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(DatabasePath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    for (auto _ : state)
        FirstLoadOnce_raw(db);
    sqlite3_close(db);
}

BENCHMARK(GridLoad_qdb)->Unit(benchmark::kMillisecond);
BENCHMARK(GridLoad_raw)->Unit(benchmark::kMillisecond);
BENCHMARK(GridFirstLoad_qdb)->Unit(benchmark::kMillisecond);
BENCHMARK(GridFirstLoad_raw)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
