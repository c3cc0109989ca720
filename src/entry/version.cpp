// The library's own version, compiled in from the header generated with it.
#include "qdb/version.h"

const char *qdbVersion() { return QDB_VERSION_STRING; }
