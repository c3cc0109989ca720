#pragma once

// The heap use of a benchmark program: the blocks it allocates and the bytes
// it holds. A program built with heap_counter.cpp counts every malloc,
// calloc and realloc of the process (the library's, the engine's and the C++
// runtime's alike); one built with heap_uncounted.cpp counts nothing, so
// that its timings and instruction counts carry no counting.

#include <cstddef>

#include <benchmark/benchmark.h>

namespace qdbbench {

struct HeapUse {
    size_t allocations; // blocks allocated since the start
    size_t bytes;       // bytes held now, each block with its header
    size_t peakBytes;   // the most held since the last ResetHeapPeak
};

bool CountsHeap();
HeapUse Heap();
void ResetHeapPeak();

// Runs run() once and reports, per row, the blocks it allocated, the most
// heap it held at any time and the heap it left held (the caller keeps
// what run() made alive until after this returns, when that is what it
// wants counted). Nothing in a program that does not count.
template <class Run> void ReportHeapPerRow(benchmark::State &state, double rows, Run run)
{
    if (!CountsHeap())
        return;
    ResetHeapPeak();
    const HeapUse before = Heap();
    run();
    const HeapUse after = Heap();
    state.counters["allocs_per_row"] = static_cast<double>(after.allocations - before.allocations) / rows;
    state.counters["peak_heap_per_row"] = static_cast<double>(after.peakBytes - before.bytes) / rows;
    state.counters["kept_heap_per_row"] = (static_cast<double>(after.bytes) - static_cast<double>(before.bytes)) / rows;
}

} // namespace qdbbench
