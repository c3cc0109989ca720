/*
 * Upper-cases its own by-value copy of a name, so the caller's string stays as it was.
 */
#include "names.h"

namespace qdb_binding {

CString UpperCased(CString name)
{
    name.MakeUpper();
    return name;
}

} // namespace qdb_binding
