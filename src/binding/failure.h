#pragma once

#include "diagnostics/report.h"
#include "embedded/raise.h"
#include "qdb/embedded/exception.h"
#include "qdb/host/messagebox.h"

namespace qdb_binding {

// A member of the bound table, where its failures arise.
inline qdb_diagnostics::Site Member(const char *operation) { return {QDBDIAG_BINDING, operation}; }

// Tells the diagnostics handler that a member refused the call, and answers false.
inline bool Refused(const char *operation, const char *reason) noexcept
{
    qdb_diagnostics::TellRefusal(Member(operation), FALSE, reason);
    return false;
}

// A raise of the library's own (-1) in a member of the bound table.
[[noreturn]] inline void RaiseOwn(const char *operation, const char *message)
{
    qdb_embedded::RaiseRefusal(Member(operation), -1, message, message);
}

// Runs work and answers whether it completed. A CQDBException is shown to the
// user (exclamation icon) and released; any other exception is swallowed (a
// framework exception released first). This is how the commit and load
// operations of a bound table report failures.
template <class Work> bool ReportingFailures(Work work)
{
    try {
        work();
        return true;
    } catch (CQDBException *e) {
        e->ReportError(MB_ICONEXCLAMATION);
        e->Delete();
    } catch (CException *e) {
        e->Delete();
    } catch (...) {
    }
    return false;
}

// Runs work and answers whether it completed, releasing any exception without a report.
template <class Work> bool SilencingFailures(Work work)
{
    try {
        work();
        return true;
    } catch (CException *e) {
        e->Delete();
    } catch (...) {
    }
    return false;
}

} // namespace qdb_binding
