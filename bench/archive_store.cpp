// Storing a serialisable object's payload: doubles and short texts through
// CArchive into a CMemFile, as a bound object's Serialize writes them, beside
// the same bytes appended to a byte vector by hand. The argument is the
// number of values, up to a payload of several megabytes.
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <qdb/qdb.h>

namespace {

const CString kLabel("part label");

// One payload; a function of its own, so that an instruction count can be
// limited to it (valgrind --toggle-collect='*StoreOnce_*').
__attribute__((noinline)) void StoreOnce_qdb(int values)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    for (int i = 0; i < values; ++i)
        ar << static_cast<double>(i) << kLabel;
    ar.Close();
    benchmark::DoNotOptimize(file.GetData());
}

void ArchiveStore_qdb(benchmark::State &state)
{
    for (auto _ : state)
        StoreOnce_qdb(static_cast<int>(state.range(0)));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

__attribute__((noinline)) void StoreOnce_raw(int values, const std::string &label)
{
    std::vector<unsigned char> bytes;
    for (int i = 0; i < values; ++i) {
        const double value = i;
        const size_t at = bytes.size();
        bytes.resize(at + sizeof value + 1 + label.size());
        std::memcpy(&bytes[at], &value, sizeof value); // little-endian machine
        bytes[at + sizeof value] = static_cast<unsigned char>(label.size());
        std::memcpy(&bytes[at + sizeof value + 1], label.data(), label.size());
    }
    benchmark::DoNotOptimize(bytes.data());
}

void ArchiveStore_raw(benchmark::State &state)
{
    const std::string label(kLabel.GetString());
    for (auto _ : state)
        StoreOnce_raw(static_cast<int>(state.range(0)), label);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(ArchiveStore_qdb)->Arg(1000)->Arg(300000);
BENCHMARK(ArchiveStore_raw)->Arg(1000)->Arg(300000);
BENCHMARK_MAIN();
