#pragma once

#include <atomic>

#include "qdb/diagnostics.h"

// How the subsystems tell the process's diagnostics handler (qdb/diagnostics.h)
// of their failures and statements. Without a handler every entry point costs
// one atomic load and a branch; the work of composing a diagnostic is done
// only when one listens.
namespace qdb_diagnostics {

// Where a diagnostic arises: a family and a member, "Class::Member".
struct Site {
    QDBDIAG_FAMILY family;
    const char *operation;
};

extern std::atomic<QDB_DIAGNOSTICS_HANDLER> g_handler;
extern std::atomic<bool> g_statementTrace;

// Whether a handler is installed.
inline bool Listening() noexcept { return g_handler.load(std::memory_order_acquire) != nullptr; }

// Whether statements are to be traced: the trace is on and a handler listens.
inline bool TracingStatements() noexcept { return g_statementTrace.load(std::memory_order_relaxed) && Listening(); }

// The public call in progress on this thread, for the length of the call:
// the outermost scope names every failure told inside it, so that a failure
// deep inside is told as the call the application made. Costs nothing but the
// test of Listening while no handler is installed.
class OperationScope {
public:
    explicit OperationScope(const Site &site) noexcept
    {
        if (Listening())
            Enter(site);
    }
    ~OperationScope()
    {
        if (m_bEntered)
            Leave();
    }
    OperationScope(const OperationScope &) = delete;
    OperationScope &operator=(const OperationScope &) = delete;

private:
    void Enter(const Site &site) noexcept;
    void Leave() noexcept;

    bool m_bEntered = false;
};

// Failures inside are the library's own expectation (a probe, the clean-up of
// a failure already told) and are not reported.
class QuietScope {
public:
    QuietScope() noexcept;
    ~QuietScope();
    QuietScope(const QuietScope &) = delete;
    QuietScope &operator=(const QuietScope &) = delete;
};

// A failure: the engine's or driver's (QDBDIAG_ERROR) or the library's refusal
// (QDBDIAG_REFUSAL). NULL texts are given as "".
struct Failure {
    QDBDIAG_KIND kind;
    int code;
    int extendedCode;
    const char *message;
    const char *sql;
    const char *state;
};

// Tells the handler of a failure at site (or at the outermost operation in
// progress), unless none listens, the thread is inside a QuietScope or inside
// the handler itself. Never throws.
void Tell(const Site &site, const Failure &failure) noexcept;

inline void TellError(const Site &site, int code, int extendedCode, const char *message, const char *sql,
                      const char *state = nullptr) noexcept
{
    if (Listening())
        Tell(site, Failure{QDBDIAG_ERROR, code, extendedCode, message, sql, state});
}

inline void TellRefusal(const Site &site, int code, const char *reason, const char *sql = nullptr) noexcept
{
    if (Listening())
        Tell(site, Failure{QDBDIAG_REFUSAL, code, 0, reason, sql, nullptr});
}

// Tells the handler of a statement that ran (the statement trace); the caller
// has checked TracingStatements. Never throws.
void TellStatement(const Site &site, const char *sql, __int64 nanoseconds) noexcept;

// The statement trace of a statement that runs to its end inside one call of
// the library: timed from construction to destruction while the trace is on.
// The SQL text must outlive the timer.
class StatementTimer {
public:
    StatementTimer(const Site &site, const char *sql) noexcept : m_site(site), m_sql(sql)
    {
        if (TracingStatements())
            m_nStart = Now();
    }
    ~StatementTimer()
    {
        if (m_nStart != 0)
            TellStatement(m_site, m_sql, Now() - m_nStart);
    }
    StatementTimer(const StatementTimer &) = delete;
    StatementTimer &operator=(const StatementTimer &) = delete;

private:
    // Nanoseconds of a steady clock, never 0.
    static __int64 Now() noexcept;

    Site m_site;
    const char *m_sql;
    __int64 m_nStart = 0;
};

} // namespace qdb_diagnostics
