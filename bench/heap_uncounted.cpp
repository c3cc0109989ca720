// The heap counters of a program that does not count (see heap_counter.h).
#include "heap_counter.h"

namespace qdbbench {

bool CountsHeap() { return false; }
HeapUse Heap() { return {0, 0, 0}; }
void ResetHeapPeak() {}

} // namespace qdbbench
