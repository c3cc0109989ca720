/*
 * Copies each diagnostic the library reports into a list that tests query afterwards. The handler
 * receives no context argument, so Record finds its object through g_recorder. Recorders nest:
 * each keeps the handler and the recorder it displaced, and they must be destroyed in the reverse
 * order of their construction. m_mutex guards the list, because diagnostics may arrive from other
 * threads.
 */
#include "support/diagnostics_recorder.h"

namespace qdbtest {

namespace {
DiagnosticsRecorder *g_recorder = nullptr;
}

bool Diagnostic::Mentions(const std::string &text) const
{
    for (const std::string *field : {&operation, &state, &message, &sql})
        if (field->find(text) != std::string::npos)
            return true;
    return false;
}

::testing::AssertionResult Tells(const Diagnostic &d, QDBDIAG_KIND kind, const std::string &operation, int code,
                                 const std::string &message)
{
    if (d.kind == kind && d.operation == operation && d.code == code && d.message == message)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "told kind " << d.kind << ", " << d.operation << ", code " << d.code
                                         << ", \"" << d.message << "\"; expected kind " << kind << ", " << operation
                                         << ", code " << code << ", \"" << message << "\"";
}

DiagnosticsRecorder::DiagnosticsRecorder()
    : m_previous(QDBSetDiagnosticsHandler(&DiagnosticsRecorder::Record)), m_outer(g_recorder),
      m_previousTrace(QDBSetStatementTrace(FALSE))
{
    // The setter returns the old setting, so the initialiser switched the trace off only to learn
    // it; this puts it back.
    QDBSetStatementTrace(m_previousTrace);
    g_recorder = this;
}

DiagnosticsRecorder::~DiagnosticsRecorder()
{
    g_recorder = m_outer;
    // Undoes whatever StatementTrace set, back to the setting found at construction.
    QDBSetStatementTrace(m_previousTrace);
    QDBSetDiagnosticsHandler(m_previous);
}

void DiagnosticsRecorder::StatementTrace(bool on) { QDBSetStatementTrace(on ? TRUE : FALSE); }

void DiagnosticsRecorder::Record(const QDBDIAGNOSTIC *d)
{
    DiagnosticsRecorder *recorder = g_recorder;
    const std::lock_guard<std::mutex> lock(recorder->m_mutex);
    // The texts become std::string here, so a record does not depend on the library's pointers
    // once the handler has returned.
    recorder->m_diagnostics.push_back({d->eKind, d->eFamily, d->pszOperation, d->nCode, d->nExtendedCode, d->pszState,
                                       d->pszMessage, d->pszSql, d->nDurationNanoseconds});
}

std::vector<Diagnostic> DiagnosticsRecorder::all() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_diagnostics;
}

std::vector<Diagnostic> DiagnosticsRecorder::failures() const
{
    std::vector<Diagnostic> found;
    // all() locks and returns a copy, so this loop must not hold m_mutex itself: the mutex is not
    // recursive.
    for (const Diagnostic &d : all())
        if (d.kind != QDBDIAG_STATEMENT)
            found.push_back(d);
    return found;
}

std::vector<Diagnostic> DiagnosticsRecorder::statements() const
{
    std::vector<Diagnostic> found;
    for (const Diagnostic &d : all())
        if (d.kind == QDBDIAG_STATEMENT)
            found.push_back(d);
    return found;
}

bool DiagnosticsRecorder::Mentions(const std::string &text) const
{
    for (const Diagnostic &d : all())
        if (d.Mentions(text))
            return true;
    return false;
}

void DiagnosticsRecorder::clear()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_diagnostics.clear();
}

} // namespace qdbtest
