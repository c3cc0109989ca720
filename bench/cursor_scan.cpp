// A full scan of four columns (an integer, a real and two texts): through
// CQDB::ExecQuery, Fetch and the typed getters, beside the same scan through
// the raw engine interface, which keeps each text in a reused string
// (converted with iconv where the ANSI code page is not UTF-8). Arguments:
// the texts (korean:0 ASCII, korean:1 Korean), the code page and the rows.
// CursorScanByName_qdb reads the same columns by name. Built with the heap
// counter (bench_cursor_scan_heap), each case also reports its heap per row.
#include <iconv.h>

#include <map>
#include <string>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <qdb/qdb.h>

#include "bench_support.h"
#include "heap_counter.h"

namespace {

const char kAsciiScan[] = "SELECT id, price, name, note FROM items";
const char kKoreanScan[] = "SELECT id, price, kname AS name, knote AS note FROM items";

// The database file of a size, made once per run in a temporary folder.
const std::string &DatabasePath(long rows)
{
    static const qdbbench::TempFolder folder;
    static std::map<long, std::string> paths;
    std::string &path = paths[rows];
    if (path.empty()) {
        path = folder.file("scan-" + std::to_string(rows) + ".db");
        const std::string fill = "CREATE TABLE items(id INTEGER PRIMARY KEY, price REAL, name TEXT, note TEXT, kname "
                                 "TEXT, knote TEXT);"
                                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                 std::to_string(rows) +
                                 ") INSERT INTO items SELECT i, i * 0.25, 'part ' || i, 'note for part number ' || i, "
                                 "'\xEB\xB6\x80\xED\x92\x88 ' || i, " // 부품 i
                                 "'\xEB\xB6\x80\xED\x92\x88 \xEB\xB2\x88\xED\x98\xB8 ' || i || ' \xEC\x9D\x98 "
                                 "\xEC\x84\xA4\xEB\xAA\x85' " // 부품 번호 i 의 설명
                                 "FROM n;";
        qdbbench::BuildDatabase(path, fill.c_str());
    }
    return path;
}

long Rows(const benchmark::State &state) { return static_cast<long>(state.range(2)); }
const char *ScanText(const benchmark::State &state) { return state.range(0) != 0 ? kKoreanScan : kAsciiScan; }

// The library's side works in the code page given as the benchmark's argument.
bool OpenLibrarySide(benchmark::State &state, CQDB &db)
{
    AfxSetAnsiCodePage(static_cast<UINT>(state.range(1)));
    if (db.OpenDB(DatabasePath(Rows(state)).c_str(), false))
        return true;
    state.SkipWithError("cannot open the database");
    return false;
}

// One full scan, reading the columns by index or by name (Column is int or
// const CString &). Inlined into each of the functions below, so that an
// instruction count can be limited to one of them
// (valgrind --toggle-collect='*ScanOnce_*').
template <class Column>
__attribute__((always_inline)) inline void Scan(CQDB &db, const char *scan, Column id, Column price, Column name,
                                                Column note)
{
    long long integers = 0;
    double reals = 0;
    size_t bytes = 0;
    CQDBRecordSet rs = db.ExecQuery(scan);
    while (rs.Fetch()) {
        integers += rs.GetValueInt64(id);
        reals += rs.GetValueDouble(price);
        CString nameText = rs.GetValueText(name);
        CString noteText = rs.GetValueText(note);
        bytes += static_cast<size_t>(nameText.GetLength() + noteText.GetLength());
    }
    benchmark::DoNotOptimize(integers);
    benchmark::DoNotOptimize(reals);
    benchmark::DoNotOptimize(bytes);
}

__attribute__((noinline)) void ScanOnce_qdb(CQDB &db, const char *scan) { Scan(db, scan, 0, 1, 2, 3); }

__attribute__((noinline)) void ScanByNameOnce_qdb(CQDB &db, const char *scan)
{
    static const CString id("id"), price("price"), name("name"), note("note");
    Scan<const CString &>(db, scan, id, price, name, note);
}

// The library's side, scanning with once.
template <void (*once)(CQDB &, const char *)> void LibraryScan(benchmark::State &state)
{
    CQDB db;
    if (!OpenLibrarySide(state, db))
        return;
    for (auto _ : state)
        once(db, ScanText(state));
    state.SetItemsProcessed(state.iterations() * Rows(state));
    qdbbench::ReportHeapPerRow(state, Rows(state), [&] { once(db, ScanText(state)); });
}

void CursorScan_qdb(benchmark::State &state) { LibraryScan<ScanOnce_qdb>(state); }

void CursorScanByName_qdb(benchmark::State &state) { LibraryScan<ScanByNameOnce_qdb>(state); }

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
    RawText(const RawText &) = delete;
    RawText &operator=(const RawText &) = delete;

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

__attribute__((noinline)) void ScanOnce_raw(sqlite3 *db, const char *scan, RawText &name, RawText &note)
{
    long long integers = 0;
    double reals = 0;
    size_t bytes = 0;
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, scan, -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        integers += sqlite3_column_int64(stmt, 0);
        reals += sqlite3_column_double(stmt, 1);
        bytes += name.Keep(stmt, 2) + note.Keep(stmt, 3);
    }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(integers);
    benchmark::DoNotOptimize(reals);
    benchmark::DoNotOptimize(bytes);
}

void CursorScan_raw(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(DatabasePath(Rows(state)).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        state.SkipWithError("cannot open the database");
        return;
    }
    RawText name(static_cast<int>(state.range(1))), note(static_cast<int>(state.range(1)));
    for (auto _ : state)
        ScanOnce_raw(db, ScanText(state), name, note);
    state.SetItemsProcessed(state.iterations() * Rows(state));
    qdbbench::ReportHeapPerRow(state, Rows(state), [&] { ScanOnce_raw(db, ScanText(state), name, note); });
    sqlite3_close(db);
}

// ASCII and Korean texts under UTF-8, Korean under 949 (both sides convert);
// the growth of the ASCII scan from 10,000 to 1,000,000 rows.
void ScanCases(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"korean", "cp", "rows"});
    b->Args({0, 65001, 100000})->Args({1, 65001, 100000})->Args({1, 949, 100000});
    b->Args({0, 65001, 10000})->Args({0, 65001, 1000000});
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(CursorScan_qdb)->Apply(ScanCases);
BENCHMARK(CursorScan_raw)->Apply(ScanCases);
BENCHMARK(CursorScanByName_qdb)
    ->ArgNames({"korean", "cp", "rows"})
    ->Args({0, 65001, 100000})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
