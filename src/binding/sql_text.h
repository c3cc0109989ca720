#pragma once

#include "qdb/host/string.h"

namespace qdb_binding {

// text as an SQL string literal: in single quotes, each quote inside doubled.
CString QuotedLiteral(const CString &text);
CString UpperCased(CString name);

} // namespace qdb_binding
