#pragma once

#include "qdb/embedded/exception.h"
#include "qdb/host/messagebox.h"

namespace qdb_binding {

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
