#pragma once

#include "qdb/host/string.h"

namespace qdb_binding {

// Item and column names are matched in upper case.
CString UpperCased(CString name);

} // namespace qdb_binding
