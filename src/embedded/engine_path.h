#pragma once

#include "qdb/host/string.h"

namespace qdb_embedded {

// A caller's file path (ANSI code page) as every open and ATTACH hands it to
// the engine: in UTF-8, and never taken for a URI (qdb_sqlite::PlainFileNamePrefix).
// Raises code -1 (no message) when the path cannot be converted.
CString EnginePath(const CString &path);

} // namespace qdb_embedded
