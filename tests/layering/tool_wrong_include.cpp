// A fixture of the layering check: a program over the library that reaches
// behind the public headers, to the platform layer's internal conversions.
#include <qdb/qdb.h>

#include "host/text_convert.h"

int ToolFixture() { return static_cast<int>(qdb_host::AnsiToUtf8("x").size()); }
