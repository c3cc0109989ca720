// A bound table of eight items (five integers, a double, two texts):
// - Walk: Query and MoveNext over 100,000 records, beside a raw loop that counts
//   and reads the row ids and, for each, steps a prepared look-up by row id (compiled
//   once) and copies the same columns.
// - Adds: 10,000 records added with SetAdd and Update, beside raw prepared
//   inserts; both in autocommit, one transaction per record.
// - TransactionAdds: the same 10,000 adds inside one CQDBTransaction, beside
//   the raw inserts between BEGIN and COMMIT.
// The files live in $QDB_BENCH_DIR, else /dev/shm when it exists (so the run
// measures the library and the engine's locking rather than the disk), else /tmp.
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <qdb/qdb.h>

#include "bench_support.h"

namespace {

const int kRecords = 100000;
const int kAdds = 10000;

// Where the files go: $QDB_BENCH_DIR, else /dev/shm when it exists, else /tmp.
std::string BenchParent()
{
    const char *chosen = getenv("QDB_BENCH_DIR");
    struct stat info;
    return chosen ? chosen : stat("/dev/shm", &info) == 0 ? "/dev/shm" : "/tmp";
}

// The eight variables and their registration with a bound table.
struct Part {
    __int64 id = 0;
    int qty = 0;
    LONG bin = 0;
    short grade = 0;
    bool active = false;
    double price = 0;
    CString name;
    CString note;

    void Register(CQDBTable &table)
    {
        table.RegisterTable("PARTS");
        table.RegisterDataItem("ID", QDBITEM_INT64, &id);
        table.RegisterDataItem("QTY", QDBITEM_INT, &qty);
        table.RegisterDataItem("BIN", QDBITEM_LONG, &bin);
        table.RegisterDataItem("GRADE", QDBITEM_SHORT, &grade);
        table.RegisterDataItem("ACTIVE", QDBITEM_BOOL, &active);
        table.RegisterDataItem("PRICE", QDBITEM_DOUBLE, &price);
        table.RegisterDataItem("NAME", QDBITEM_STRING, &name);
        table.RegisterDataItem("NOTE", QDBITEM_STRING, &note);
    }
};

const char kColumns[] = "ID, QTY, BIN, GRADE, ACTIVE, PRICE, NAME, NOTE";

// A file holding PARTS, created by the binding (so its columns are in the
// binding's order) and filled by fill, run in one transaction, when given.
class PartsFile {
public:
    PartsFile(const char *name, const char *fill) : m_folder(BenchParent()), m_path(m_folder.file(name))
    {
        CQDBTable table;
        Part part;
        part.Register(table);
        if (!table.LoadDB(m_path.c_str(), true, false))
            std::abort();
        if (fill && (table.GetQDB()->ExecCommand(" BEGIN; ") != 0 || table.GetQDB()->ExecCommand(fill) != 0 ||
                     table.GetQDB()->ExecCommand(" COMMIT; ") != 0))
            std::abort();
    }

    const std::string &path() const { return m_path; }

private:
    qdbbench::TempFolder m_folder;
    std::string m_path;
};

const PartsFile &WalkFile()
{
    static PartsFile file("walk.qdb",
                          " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                          " INSERT INTO PARTS(ID, QTY, BIN, GRADE, ACTIVE, PRICE, NAME, NOTE) SELECT i, i % 977, "
                          " i % 31, i % 5, i % 2, i * 0.25, 'part ' || i, 'a note written for part number ' || i "
                          " FROM n; ");
    return file;
}

void Walk_qdb(benchmark::State &state)
{
    CQDBTable table;
    Part part;
    part.Register(table);
    if (!table.LoadDB(WalkFile().path().c_str(), false, false)) {
        state.SkipWithError("cannot open the database");
        return;
    }
    for (auto _ : state) {
        long long sum = 0;
        table.Query();
        do
            sum += part.id + part.qty + part.name.GetLength() + part.note.GetLength();
        while (table.MoveNext() && !table.IsEOF());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// The same columns copied out of the engine, as the binding copies them.
struct RawPart {
    long long id, qty, bin, grade, active;
    double price;
    std::string name, note;
};

void CopyText(sqlite3_stmt *stmt, int column, std::string &out)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    out.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

void Walk_raw(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(WalkFile().path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        state.SkipWithError("cannot open the database");
        return;
    }
    sqlite3_stmt *lookup = nullptr;
    sqlite3_prepare_v2(db, (std::string("SELECT ") + kColumns + " FROM PARTS WHERE ROWID = ?").c_str(), -1, &lookup,
                       nullptr);
    std::vector<long long> rowids;
    RawPart part;
    for (auto _ : state) {
        long long sum = 0;
        rowids.clear();
        sqlite3_stmt *count = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(rowid) FROM PARTS", -1, &count, nullptr);
        sqlite3_step(count);
        rowids.reserve(static_cast<size_t>(sqlite3_column_int64(count, 0)));
        sqlite3_finalize(count);
        sqlite3_stmt *ids = nullptr;
        sqlite3_prepare_v2(db, "SELECT ROWID FROM PARTS", -1, &ids, nullptr);
        while (sqlite3_step(ids) == SQLITE_ROW)
            rowids.push_back(sqlite3_column_int64(ids, 0));
        sqlite3_finalize(ids);
        for (long long rowid : rowids) {
            sqlite3_bind_int64(lookup, 1, rowid);
            if (sqlite3_step(lookup) == SQLITE_ROW) {
                part.id = sqlite3_column_int64(lookup, 0);
                part.qty = sqlite3_column_int64(lookup, 1);
                part.bin = sqlite3_column_int64(lookup, 2);
                part.grade = sqlite3_column_int64(lookup, 3);
                part.active = sqlite3_column_int64(lookup, 4);
                part.price = sqlite3_column_double(lookup, 5);
                CopyText(lookup, 6, part.name);
                CopyText(lookup, 7, part.note);
            }
            sqlite3_reset(lookup);
            sum += part.id + part.qty + static_cast<long long>(part.name.size() + part.note.size());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    sqlite3_finalize(lookup);
    sqlite3_close(db);
}

// The adds of both cases: kAdds records through SetAdd and Update.
void AddParts(CQDBTable &table, Part &part)
{
    for (int i = 0; i < kAdds; ++i) {
        table.SetAdd(false);
        part.id = i;
        part.qty = i % 977;
        part.price = i * 0.25;
        part.name.Format("part %d", i);
        table.Update(-1);
    }
}

// The adds, in autocommit or inside one transaction per iteration.
void BoundAdds(benchmark::State &state, bool inTransaction)
{
    PartsFile file("adds.qdb", nullptr);
    CQDBTable table;
    Part part;
    part.Register(table);
    if (!table.LoadDB(file.path().c_str(), false, false)) {
        state.SkipWithError("cannot open the database");
        return;
    }
    for (auto _ : state) {
        if (!inTransaction) {
            AddParts(table, part);
            continue;
        }
        CQDBTransaction transaction(*table.GetQDB());
        AddParts(table, part);
        if (!transaction.Commit())
            state.SkipWithError("the commit failed");
    }
    state.SetItemsProcessed(state.iterations() * kAdds);
}

void Adds_qdb(benchmark::State &state) { BoundAdds(state, false); }

void TransactionAdds_qdb(benchmark::State &state) { BoundAdds(state, true); }

// Raw prepared inserts of the same records, in autocommit or between BEGIN and COMMIT.
void RawAdds(benchmark::State &state, bool inTransaction)
{
    PartsFile file("adds.qdb", nullptr);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        state.SkipWithError("cannot open the database");
        return;
    }
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, (std::string("INSERT INTO PARTS(") + kColumns + ") VALUES(?,?,?,?,?,?,?,?)").c_str(), -1,
                       &insert, nullptr);
    char name[32];
    for (auto _ : state) {
        if (inTransaction)
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < kAdds; ++i) {
            snprintf(name, sizeof name, "part %d", i);
            sqlite3_bind_int64(insert, 1, i);
            sqlite3_bind_int64(insert, 2, i % 977);
            sqlite3_bind_int64(insert, 3, 0);
            sqlite3_bind_int64(insert, 4, 0);
            sqlite3_bind_int64(insert, 5, 0);
            sqlite3_bind_double(insert, 6, i * 0.25);
            sqlite3_bind_text(insert, 7, name, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 8, "", -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        if (inTransaction && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError("the commit failed");
    }
    state.SetItemsProcessed(state.iterations() * kAdds);
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

void Adds_raw(benchmark::State &state) { RawAdds(state, false); }

void TransactionAdds_raw(benchmark::State &state) { RawAdds(state, true); }

} // namespace

BENCHMARK(Walk_qdb)->Unit(benchmark::kMillisecond);
BENCHMARK(Walk_raw)->Unit(benchmark::kMillisecond);
BENCHMARK(Adds_qdb)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Adds_raw)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TransactionAdds_qdb)->Unit(benchmark::kMillisecond);
BENCHMARK(TransactionAdds_raw)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
