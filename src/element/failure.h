#pragma once

#include "diagnostics/report.h"

// How the element binder tells the diagnostics handler of its own refusals;
// the failures of its ODBC calls are told by the ODBC classes, named after the
// binder's member in progress.
namespace qdb_element {

inline qdb_diagnostics::Site Member(const char *operation) { return {QDBDIAG_ELEMENT, operation}; }

// Tells the handler that a member refused, and answers FALSE.
inline int Refused(const char *operation, const char *reason, const char *sql = nullptr) noexcept
{
    qdb_diagnostics::TellRefusal(Member(operation), FALSE, reason, sql);
    return FALSE;
}

} // namespace qdb_element
