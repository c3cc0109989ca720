#pragma once

#include <cstring>

namespace qdb_sqlite {

// What to put in front of a file name handed to the engine (in the ANSI code
// page or in UTF-8: the rule reads ASCII only). The engine reads a name
// starting with "file:" as a URI (this build has URIs on by default, also for
// the UTF-16 open), which would let a file name choose another file, an
// in-memory database or open flags; "./" in front keeps such a relative name a
// plain file name. Any other name needs nothing.
inline const char *PlainFileNamePrefix(const char *name) { return std::strncmp(name, "file:", 5) == 0 ? "./" : ""; }

} // namespace qdb_sqlite
