/*
 * Converts a caller's ANSI path to UTF-8, leaving the result empty for a null path.
 */
#include "native_path.h"

#include <cstring>

#include "host/text_convert.h"

namespace qdb_host {

bool NativePath(const char *ansiPath, std::string &utf8Path)
{
    utf8Path.clear();
    return ansiPath != nullptr && AnsiToUtf8(ansiPath, std::strlen(ansiPath), utf8Path);
}

} // namespace qdb_host
