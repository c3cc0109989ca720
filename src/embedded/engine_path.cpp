#include "engine_path.h"

#include <cstring>
#include <string>

#include "host/text_convert.h"
#include "embedded/raise.h"

namespace qdb_embedded {

CString EnginePath(const CString &path)
{
    std::string utf8;
    if (!qdb_host::AnsiToUtf8(path.GetString(), std::strlen(path.GetString()), utf8))
        RaiseQDB(-1);
    if (utf8.compare(0, 5, "file:") == 0)
        utf8.insert(0, "./");
    return CString(std::move(utf8));
}

} // namespace qdb_embedded
