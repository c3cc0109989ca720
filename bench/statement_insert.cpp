// 100,000 inserts of five columns (two integers, a real and two texts) inside
// one transaction: through one CQDBStatement (Bind and ExecCommand per row),
// beside the same inserts through one raw engine statement. Both sides bind
// the caller's texts from the same buffers: the library through its text
// bind, the raw side as they are (converted with iconv where the ANSI code
// page is not UTF-8). Each run starts from an empty table.
#include <iconv.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <qdb/qdb.h>

#include "bench_support.h"

namespace {

const int kRows = 100000;
const int kDistinctTexts = 1000;
const char kCreate[] = "CREATE TABLE IF NOT EXISTS items(id INTEGER PRIMARY KEY, qty INTEGER, price REAL, "
                       "name TEXT, note TEXT)";
const char kInsert[] = "INSERT INTO items VALUES(?, ?, ?, ?, ?)";
// Both sides write without waiting for the disk, so that the figures show the
// per-row work rather than the file system.
const char kFastWrites[] = "PRAGMA synchronous = OFF";

// The folder of both sides' database files, removed at the end of the run.
const qdbbench::TempFolder &Folder()
{
    static const qdbbench::TempFolder folder;
    return folder;
}

// The texts of the rows in the code page (UTF-8 for 65001): Korean and ASCII.
struct RowTexts {
    explicit RowTexts(int codePage)
    {
        iconv_t converter = codePage == 65001 ? reinterpret_cast<iconv_t>(-1)
                                              : iconv_open(("CP" + std::to_string(codePage)).c_str(), "UTF-8");
        for (int i = 0; i < kDistinctTexts; ++i) {
            names.push_back(InCodePage(converter, "part " + std::to_string(i)));
            notes.push_back(
                InCodePage(converter, "\xED\x95\x9C\xEA\xB8\x80 note for item number " + std::to_string(i)));
        }
        if (converter != reinterpret_cast<iconv_t>(-1))
            iconv_close(converter);
    }

    static std::string InCodePage(iconv_t converter, const std::string &utf8)
    {
        if (converter == reinterpret_cast<iconv_t>(-1))
            return utf8;
        std::string out(utf8.size() * 2, '\0');
        char *in = const_cast<char *>(utf8.data());
        char *to = &out[0];
        size_t inLeft = utf8.size(), outLeft = out.size();
        iconv(converter, &in, &inLeft, &to, &outLeft);
        out.resize(out.size() - outLeft);
        return out;
    }

    std::vector<std::string> names;
    std::vector<std::string> notes;
};

__attribute__((noinline)) void InsertOnce_qdb(CQDB &db, const RowTexts &texts)
{
    db.ExecCommand("BEGIN");
    CQDBStatement insert = db.CompilePreparedQuery(kInsert);
    for (int i = 0; i < kRows; ++i) {
        insert.Bind(1, static_cast<__int64>(i));
        insert.Bind(2, i % 977);
        insert.Bind(3, i * 0.25);
        insert.Bind(4, texts.names[static_cast<size_t>(i % kDistinctTexts)].c_str());
        insert.Bind(5, texts.notes[static_cast<size_t>(i % kDistinctTexts)].c_str());
        insert.ExecCommand();
    }
    db.ExecCommand("COMMIT");
}

void StatementInsert_qdb(benchmark::State &state)
{
    const int codePage = static_cast<int>(state.range(0));
    AfxSetAnsiCodePage(static_cast<UINT>(codePage));
    const RowTexts texts(codePage);
    CQDB db;
    if (!db.OpenDB(Folder().file("qdb-" + std::to_string(codePage) + ".db").c_str(), true)) {
        state.SkipWithError("cannot create the database");
        return;
    }
    db.ExecCommand(kFastWrites);
    db.ExecCommand(kCreate);
    for (auto _ : state) {
        state.PauseTiming();
        db.ExecCommand("DELETE FROM items");
        state.ResumeTiming();
        InsertOnce_qdb(db, texts);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Binds a text of the code page as UTF-8: as it is, or through iconv into a
// reused buffer.
class RawTextBinder {
public:
    explicit RawTextBinder(int codePage)
    {
        if (codePage != 65001)
            m_converter = iconv_open("UTF-8", ("CP" + std::to_string(codePage)).c_str());
    }
    ~RawTextBinder()
    {
        if (m_converter != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_converter);
    }

    void Bind(sqlite3_stmt *stmt, int index, const std::string &text)
    {
        if (m_converter == reinterpret_cast<iconv_t>(-1)) {
            sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            return;
        }
        m_utf8.resize(text.size() * 3 / 2 + 1);
        char *in = const_cast<char *>(text.data());
        char *out = &m_utf8[0];
        size_t inLeft = text.size(), outLeft = m_utf8.size();
        iconv(m_converter, &in, &inLeft, &out, &outLeft);
        sqlite3_bind_text(stmt, index, m_utf8.data(), static_cast<int>(m_utf8.size() - outLeft), SQLITE_TRANSIENT);
    }

private:
    iconv_t m_converter = reinterpret_cast<iconv_t>(-1);
    std::string m_utf8;
};

__attribute__((noinline)) void InsertOnce_raw(sqlite3 *db, const RowTexts &texts, RawTextBinder &binder)
{
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, kInsert, -1, &stmt, nullptr);
    for (int i = 0; i < kRows; ++i) {
        sqlite3_bind_int64(stmt, 1, i);
        sqlite3_bind_int(stmt, 2, i % 977);
        sqlite3_bind_double(stmt, 3, i * 0.25);
        binder.Bind(stmt, 4, texts.names[static_cast<size_t>(i % kDistinctTexts)]);
        binder.Bind(stmt, 5, texts.notes[static_cast<size_t>(i % kDistinctTexts)]);
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void StatementInsert_raw(benchmark::State &state)
{
    const int codePage = static_cast<int>(state.range(0));
    const RowTexts texts(codePage);
    RawTextBinder binder(codePage);
    sqlite3 *db = nullptr;
    const std::string path = Folder().file("raw-" + std::to_string(codePage) + ".db");
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        state.SkipWithError("cannot create the database");
        return;
    }
    sqlite3_busy_timeout(db, 300000);
    sqlite3_exec(db, kFastWrites, nullptr, nullptr, nullptr);
    sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_exec(db, "DELETE FROM items", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        InsertOnce_raw(db, texts, binder);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    sqlite3_close(db);
}

} // namespace

BENCHMARK(StatementInsert_qdb)->ArgName("cp")->Arg(65001)->Arg(949)->Unit(benchmark::kMillisecond);
BENCHMARK(StatementInsert_raw)->ArgName("cp")->Arg(65001)->Arg(949)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
