// A full scan of 100,000 rows (two integer, two real and two text columns):
// through CQDB::ExecQuery, Fetch and the typed getters, beside the same scan
// through the raw engine interface, which keeps each text in a reused string
// (converted with iconv where the ANSI code page is not UTF-8).
#include <iconv.h>

#include <string>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <qdb/qdb.h>

#include "bench_support.h"

namespace {

const int kRows = 100000;
const char kScan[] = "SELECT id, qty, price, weight, name, note FROM items";

// The database file, made once per run in a temporary folder.
const std::string &DatabasePath()
{
    static const qdbbench::TempFolder folder;
    static const std::string path = [] {
        std::string file = folder.file("scan.db");
        qdbbench::BuildDatabase(
            file, "CREATE TABLE items(id INTEGER PRIMARY KEY, qty INTEGER, price REAL, weight REAL, name TEXT, "
                  "note TEXT);"
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                  "INSERT INTO items SELECT i, i % 977, i * 0.25, i / 7.0, 'part ' || i, "
                  "'\xED\x95\x9C\xEA\xB8\x80 note for item number ' || i FROM n;");
        return file;
    }();
    return path;
}

// The library's side works in the code page given as the benchmark's argument.
bool OpenLibrarySide(benchmark::State &state, CQDB &db)
{
    AfxSetAnsiCodePage(static_cast<UINT>(state.range(0)));
    if (db.OpenDB(DatabasePath().c_str(), false))
        return true;
    state.SkipWithError("cannot open the database");
    return false;
}

// One full scan; a function of its own, so that an instruction count can be
// limited to it (valgrind --toggle-collect='*ScanOnce_*').
__attribute__((noinline)) void ScanOnce_qdb(CQDB &db)
{
    long long integers = 0;
    double reals = 0;
    size_t bytes = 0;
    CQDBRecordSet rs = db.ExecQuery(kScan);
    while (rs.Fetch()) {
        integers += rs.GetValueInt64(0) + rs.GetValueInt(1);
        reals += rs.GetValueDouble(2) + rs.GetValueDouble(3);
        CString name = rs.GetValueText(4);
        CString note = rs.GetValueText(5);
        bytes += static_cast<size_t>(name.GetLength() + note.GetLength());
    }
    benchmark::DoNotOptimize(integers);
    benchmark::DoNotOptimize(reals);
    benchmark::DoNotOptimize(bytes);
}

void CursorScan_qdb(benchmark::State &state)
{
    CQDB db;
    if (!OpenLibrarySide(state, db))
        return;
    for (auto _ : state)
        ScanOnce_qdb(db);
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Keeps a column's text, converted to the code page when one is given.
class RawText {
public:
    explicit RawText(int codePage)
    {
        if (codePage != 65001)
            m_converter = iconv_open(("CP" + std::to_string(codePage)).c_str(), "UTF-8");
    }
    ~RawText()
    {
        if (m_converter != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_converter);
    }

    size_t Keep(sqlite3_stmt *stmt, int column)
    {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        size_t length = static_cast<size_t>(sqlite3_column_bytes(stmt, column));
        if (m_converter == reinterpret_cast<iconv_t>(-1)) {
            m_text.assign(text, length);
            return m_text.size();
        }
        m_text.resize(length * 2 + 1);
        char *in = const_cast<char *>(text);
        char *out = &m_text[0];
        size_t inLeft = length, outLeft = m_text.size();
        iconv(m_converter, &in, &inLeft, &out, &outLeft);
        m_text.resize(m_text.size() - outLeft);
        return m_text.size();
    }

private:
    iconv_t m_converter = reinterpret_cast<iconv_t>(-1);
    std::string m_text;
};

__attribute__((noinline)) void ScanOnce_raw(sqlite3 *db, RawText &name, RawText &note)
{
    long long integers = 0;
    double reals = 0;
    size_t bytes = 0;
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, kScan, -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        integers += sqlite3_column_int64(stmt, 0) + sqlite3_column_int(stmt, 1);
        reals += sqlite3_column_double(stmt, 2) + sqlite3_column_double(stmt, 3);
        bytes += name.Keep(stmt, 4) + note.Keep(stmt, 5);
    }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(integers);
    benchmark::DoNotOptimize(reals);
    benchmark::DoNotOptimize(bytes);
}

void CursorScan_raw(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(DatabasePath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        state.SkipWithError("cannot open the database");
        return;
    }
    RawText name(static_cast<int>(state.range(0))), note(static_cast<int>(state.range(0)));
    for (auto _ : state)
        ScanOnce_raw(db, name, note);
    state.SetItemsProcessed(state.iterations() * kRows);
    sqlite3_close(db);
}

// The same scan reading every column by name.
void CursorScanByName_qdb(benchmark::State &state)
{
    CQDB db;
    if (!OpenLibrarySide(state, db))
        return;
    const CString id("id"), qty("qty"), price("price"), weight("weight"), name("name"), note("note");
    for (auto _ : state) {
        long long integers = 0;
        double reals = 0;
        size_t bytes = 0;
        CQDBRecordSet rs = db.ExecQuery(kScan);
        while (rs.Fetch()) {
            integers += rs.GetValueInt64(id) + rs.GetValueInt(qty);
            reals += rs.GetValueDouble(price) + rs.GetValueDouble(weight);
            bytes += static_cast<size_t>(rs.GetValueText(name).GetLength() + rs.GetValueText(note).GetLength());
        }
        benchmark::DoNotOptimize(integers);
        benchmark::DoNotOptimize(reals);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void CursorScanByName_raw(benchmark::State &state) { CursorScan_raw(state); }

} // namespace

BENCHMARK(CursorScan_qdb)->ArgName("cp")->Arg(65001)->Arg(949)->Unit(benchmark::kMillisecond);
BENCHMARK(CursorScan_raw)->ArgName("cp")->Arg(65001)->Arg(949)->Unit(benchmark::kMillisecond);
BENCHMARK(CursorScanByName_qdb)->ArgName("cp")->Arg(65001)->Unit(benchmark::kMillisecond);
BENCHMARK(CursorScanByName_raw)->ArgName("cp")->Arg(65001)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
