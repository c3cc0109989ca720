#pragma once

#include <string>

// The file-system form of a caller's path: the ANSI path converted to UTF-8,
// as paths handed to the database engine are (internal). false when the ANSI
// code page cannot be converted or the path is null.
namespace qdb_host {

bool NativePath(const char *ansiPath, std::string &utf8Path);

} // namespace qdb_host
