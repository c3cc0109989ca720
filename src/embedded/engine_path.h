#pragma once

#include "qdb/host/string.h"

namespace qdb_embedded {

// A caller's file path (ANSI code page) as every open and ATTACH hands it to
// the engine: in UTF-8, and never taken for a URI. This engine reads a name
// starting with "file:" as a URI, which would let a file name choose another
// file, an in-memory database or open flags; "./" in front keeps such a
// relative name a plain file name. Raises code -1 (no message) when the path
// cannot be converted.
CString EnginePath(const CString &path);

} // namespace qdb_embedded
