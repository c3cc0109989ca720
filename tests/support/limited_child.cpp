/*
 * Runs a function in a forked child under limits and reports how it ended. The child limits
 * itself, runs the body and leaves by _exit, while the parent polls every 5 ms and kills it once
 * resident memory or wall-clock time exceeds its limit. The result travels as an exit status, so
 * only its low 8 bits arrive, and a body must not return 125, which stands for an escaped
 * exception.
 */
#include "support/limited_child.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QDB_TEST_ADDRESS_SANITIZER 1
#endif

namespace qdbtest {

namespace {

// The exit status of a child whose body threw.
constexpr int kExceptionEscaped = 125;

// The second field of statm counts resident pages. An unreadable entry gives 0, which never
// exceeds the limit, so waitpid decides what became of the child.
size_t ResidentBytes(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
    FILE *statm = std::fopen(path, "r");
    if (!statm)
        return 0;
    unsigned long size = 0, resident = 0;
    const int read = std::fscanf(statm, "%lu %lu", &size, &resident);
    std::fclose(statm);
    return read == 2 ? resident * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

[[noreturn]] void RunChild(const std::function<int()> &body, size_t memoryBytes, int seconds)
{
    // The kernel ends a child that uses up its processor time, which is reported as signalled;
    // overTime comes from the parent's clock.
    const rlimit cpu{rlim_t(seconds), rlim_t(seconds)};
    setrlimit(RLIMIT_CPU, &cpu);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
#if !defined(QDB_TEST_ADDRESS_SANITIZER)
    const rlimit memory{rlim_t(memoryBytes), rlim_t(memoryBytes)};
    setrlimit(RLIMIT_AS, &memory);
#else
    (void)memoryBytes;
#endif
    int status = kExceptionEscaped;
    try {
        status = body();
    } catch (...) {
    }
    // _exit does not flush stdio, so the body's buffered output would be lost without this.
    std::fflush(nullptr);
    // Never back into the test framework, which would run on in the child.
    _exit(status);
}

} // namespace

std::string ChildOutcome::Describe() const
{
    switch (end) {
    case End::exited: return "exited with status " + std::to_string(code);
    case End::threw: return "ended by an exception";
    case End::signalled: return "killed by signal " + std::to_string(code);
    case End::overMemory: return "killed for using more memory than allowed";
    case End::overTime: return "killed for running longer than allowed";
    }
    return std::string();
}

ChildOutcome RunInLimitedChild(const std::function<int()> &body, size_t memoryBytes, int seconds)
{
    // Otherwise the child would inherit unflushed output and print it a second time.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
        RunChild(body, memoryBytes, seconds);
    ChildOutcome outcome;
    if (pid < 0) {
        outcome.end = ChildOutcome::End::signalled;
        // A failed fork gives the negated errno, which cannot be mistaken for a signal number.
        outcome.code = -errno;
        return outcome;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        int status = 0;
        const pid_t waited = waitpid(pid, &status, WNOHANG);
        if (waited == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == kExceptionEscaped) {
                outcome.end = ChildOutcome::End::threw;
            } else if (WIFEXITED(status)) {
                outcome.end = ChildOutcome::End::exited;
                outcome.code = WEXITSTATUS(status);
            } else {
                outcome.end = ChildOutcome::End::signalled;
                outcome.code = WTERMSIG(status);
            }
            return outcome;
        }
        // Matters most under AddressSanitizer, where RLIMIT_AS is not set.
        const bool overMemory = ResidentBytes(pid) > memoryBytes;
        if (overMemory || std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Reaps the killed child, so that NoChildLeft can hold afterwards.
            waitpid(pid, &status, 0);
            outcome.end = overMemory ? ChildOutcome::End::overMemory : ChildOutcome::End::overTime;
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool NoChildLeft()
{
    int status = 0;
    // A running child gives 0 and a finished one its pid, being reaped by this call; only having
    // no child gives ECHILD.
    return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

} // namespace qdbtest
