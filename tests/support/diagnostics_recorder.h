#pragma once

// Records what the library tells its diagnostics handler.

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qdb/qdb.h>

namespace qdbtest {

// One diagnostic as the handler received it, its texts copied.
struct Diagnostic {
    QDBDIAG_KIND kind;
    QDBDIAG_FAMILY family;
    std::string operation;
    int code;
    int extendedCode;
    std::string state;
    std::string message;
    std::string sql;
    long long nanoseconds;

    // Whether any text of it holds text.
    bool Mentions(const std::string &text) const;
};

// Whether d tells of this kind, operation, code and message.
::testing::AssertionResult Tells(const Diagnostic &d, QDBDIAG_KIND kind, const std::string &operation, int code,
                                 const std::string &message);

// Installs a handler that records every diagnostic while the recorder lives
// (from any thread), and puts the previous handler back when it goes. The
// statement trace is left as it is; StatementTrace switches it for the
// recorder's lifetime.
class DiagnosticsRecorder {
public:
    DiagnosticsRecorder();
    ~DiagnosticsRecorder();
    DiagnosticsRecorder(const DiagnosticsRecorder &) = delete;
    DiagnosticsRecorder &operator=(const DiagnosticsRecorder &) = delete;

    // The statement trace on (or off) until the recorder goes.
    void StatementTrace(bool on);

    std::vector<Diagnostic> all() const;
    // The failures and refusals, without the statement trace.
    std::vector<Diagnostic> failures() const;
    // The statements traced.
    std::vector<Diagnostic> statements() const;
    // Whether any diagnostic holds text anywhere.
    bool Mentions(const std::string &text) const;
    void clear();

private:
    static void Record(const QDBDIAGNOSTIC *diagnostic);

    mutable std::mutex m_mutex;
    std::vector<Diagnostic> m_diagnostics;
    QDB_DIAGNOSTICS_HANDLER m_previous;
    DiagnosticsRecorder *m_outer;
    BOOL m_previousTrace;
};

} // namespace qdbtest
