/*
 * Converts a path to UTF-8 first and picks the prefix from the converted text, the form the engine
 * gets; a failed conversion raises before any prefix is chosen.
 */
#include "engine_path.h"

#include <cstring>
#include <string>

#include "host/text_convert.h"
#include "sqlite_support/file_name.h"
#include "embedded/raise.h"

namespace qdb_embedded {

CString EnginePath(const CString &path)
{
    std::string utf8;
    if (!qdb_host::AnsiToUtf8(path.GetString(), std::strlen(path.GetString()), utf8))
        RaiseRefusal({QDBDIAG_EMBEDDED, "CQDB file path"}, -1, nullptr,
                     "the path cannot be converted from the ANSI code page to UTF-8");
    utf8.insert(0, qdb_sqlite::PlainFileNamePrefix(utf8.c_str()));
    return CString(std::move(utf8));
}

} // namespace qdb_embedded
