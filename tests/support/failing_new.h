#pragma once

// A test program that links this replaces the global operator new (every
// form) with one that can be told to fail the nth allocation from now, once,
// as a real allocator fails when memory runs out. sweep runs a member with
// the 1st, 2nd, 3rd ... of its allocations failing until a run reaches its
// end without the failure, and lists every run in which an exception that
// the member's family does not name left the member.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <qdb/host/messagebox.h>

namespace qdbtest {

// Answers every message box with IDOK while it lives, without allocating (a
// recording handler would, and its own failures are not the member's).
class QuietMessageBoxes {
public:
    QuietMessageBoxes();
    ~QuietMessageBoxes();
    QuietMessageBoxes(const QuietMessageBoxes &) = delete;
    QuietMessageBoxes &operator=(const QuietMessageBoxes &) = delete;

private:
    AFX_MESSAGEBOX_HANDLER m_previous;
};

// Which exceptions a member may let out when an allocation fails.
enum class Allows {
    nothing,      // the member reports failures by its result
    qdbException, // CQDBException * (the embedded database, the statement builder, record binding)
    daoException, // CDaoException *
};

// Runs one call of the member armed: the injected failure can only happen
// inside it. Everything else a case does (its set-up, checks, clean-up) runs
// unarmed.
class ArmedCall {
public:
    void operator()(const std::function<void()> &member) const;

private:
    friend struct Sweep;
    ArmedCall(Allows allows, size_t failAt) : m_allows(allows), m_failAt(failAt) {}

    Allows m_allows;
    size_t m_failAt;
    mutable std::string m_escaped; // what left the member, "" when nothing it may not let out
    mutable bool m_failed = false; // the failure happened in this run
};

struct SweepResult {
    size_t allocations = 0;           // by the member in a run that fails none
    std::vector<std::string> escapes; // "allocation n: what escaped"
};

// Runs `run` once per allocation of its armed call, failing that one. `run`
// makes its own fresh state each time and calls the ArmedCall once.
struct Sweep {
    static SweepResult Run(Allows allows, const std::function<void(const ArmedCall &)> &run);
};

// One member, or a few that make sense only together, and how to run it.
struct MemberCase {
    const char *member;
    std::function<void(const ArmedCall &)> run;
};

// Sweeps every case, fails the test for each one that lets anything else
// out, and prints how many allocations each member makes.
void SweepAll(const std::vector<MemberCase> &cases, Allows allows);

} // namespace qdbtest
