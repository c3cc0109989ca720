#pragma once

// Runs a piece of a test in a child process under limits, for inputs that
// could take the whole test process down: the child may crash, exhaust its
// memory or hang, and the test reads what became of it.

#include <cstddef>
#include <functional>
#include <string>

namespace qdbtest {

struct ChildOutcome {
    enum class End { exited, threw, signalled, overMemory, overTime };
    End end = End::exited;
    int code = 0; // exit status, or the signal

    bool ExitedWith(int status) const { return end == End::exited && code == status; }
    std::string Describe() const;
};

// Forks a child that runs body and exits with its result (End::threw when an
// exception leaves body). The child may use
// `memoryBytes` of address space (RLIMIT_AS; under AddressSanitizer, which
// reserves terabytes for its shadow, its resident memory is watched instead
// and the child killed beyond the limit) and `seconds` of processor and
// wall-clock time. The child shares nothing with the test afterwards: what
// the body finds out it reports through its result.
ChildOutcome RunInLimitedChild(const std::function<int()> &body, size_t memoryBytes, int seconds);

// Whether the test process has no child left, running or unreaped.
bool NoChildLeft();

} // namespace qdbtest
