/*
 * Failures and statement traces both end in Deliver, which makes the one call to the installed
 * handler. Tell and TellStatement pack their arguments into a QDBDIAGNOSTIC, and Deliver then puts
 * the thread's outermost operation, if one is open, in place of the site given. The handler and
 * the trace switch are shared by the whole process; the operation, quiet depth and in-handler flag
 * are kept per thread and need no lock.
 */
#include "diagnostics/report.h"

#include <chrono>

#include "qdb/host/object.h"

namespace qdb_diagnostics {

std::atomic<QDB_DIAGNOSTICS_HANDLER> g_handler{nullptr};
std::atomic<bool> g_statementTrace{false};

namespace {

// Per thread: the outermost operation in progress, the depth of quiet scopes,
// and whether the handler is running (a failure it causes is not told again).
thread_local Site t_outermost{QDBDIAG_EMBEDDED, nullptr};
thread_local int t_quietDepth = 0;
thread_local bool t_inHandler = false;

const char *Text(const char *text) { return text ? text : ""; }

void Deliver(const Site &site, const QDBDIAGNOSTIC &diagnostic) noexcept
{
    // Loaded once, so the pointer tested is the one called even if another thread swaps the
    // handler meanwhile.
    const QDB_DIAGNOSTICS_HANDLER handler = g_handler.load(std::memory_order_acquire);
    if (handler == nullptr || t_inHandler)
        return;
    QDBDIAGNOSTIC attributed = diagnostic;
    const Site &named = t_outermost.operation ? t_outermost : site;
    attributed.eFamily = named.family;
    attributed.pszOperation = Text(named.operation);
    t_inHandler = true;
    // The handler may be reached from inside the engine's callbacks: nothing
    // it throws may travel on from here.
    try {
        handler(&attributed);
    } catch (CException *e) {
        e->Delete();
    } catch (...) {
    }
    t_inHandler = false;
}

} // namespace

void OperationScope::Enter(const Site &site) noexcept
{
    // A nested scope leaves m_bEntered false, so its end does not clear the outer name: with B
    // inside A, failures are told as A during B and after it.
    if (t_outermost.operation == nullptr && site.operation != nullptr) {
        t_outermost = site;
        m_bEntered = true;
    }
}

void OperationScope::Leave() noexcept { t_outermost.operation = nullptr; }

QuietScope::QuietScope() noexcept { ++t_quietDepth; }

QuietScope::~QuietScope() { --t_quietDepth; }

void Tell(const Site &site, const Failure &failure) noexcept
{
    if (t_quietDepth > 0)
        return;
    Deliver(site, QDBDIAGNOSTIC{failure.kind, site.family, site.operation, failure.code, failure.extendedCode,
                                Text(failure.state), Text(failure.message), Text(failure.sql), 0});
}

__int64 StatementTimer::Now() noexcept
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Setting the lowest bit turns 1000 into 1001 and keeps 0 free to mean "not timed" in
    // m_nStart.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() | 1;
}

void TellStatement(const Site &site, const char *sql, __int64 nanoseconds) noexcept
{
    // The quiet depth is not consulted here, so statements inside a QuietScope are still traced.
    Deliver(site, QDBDIAGNOSTIC{QDBDIAG_STATEMENT, site.family, site.operation, 0, 0, "", "", Text(sql), nanoseconds});
}

} // namespace qdb_diagnostics

QDB_DIAGNOSTICS_HANDLER QDBSetDiagnosticsHandler(QDB_DIAGNOSTICS_HANDLER pfnHandler)
{
    return qdb_diagnostics::g_handler.exchange(pfnHandler, std::memory_order_acq_rel);
}

BOOL QDBSetStatementTrace(BOOL bTrace)
{
    return qdb_diagnostics::g_statementTrace.exchange(bTrace != FALSE, std::memory_order_relaxed) ? TRUE : FALSE;
}
