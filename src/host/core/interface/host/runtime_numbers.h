#pragma once

#include "qdb/host/types.h"

namespace qdb_host {

// The text read as the Windows runtime's atol reads it, at its 32-bit width:
// white space first (the "C" locale's: blank, tab, new line, vertical tab,
// form feed, carriage return, whatever the process locale), then an optional
// sign and decimal digits up to the first other character; 0 when there are
// no digits. Out-of-range values saturate to LONG_MAX or LONG_MIN of a 32-bit
// LONG, as the runtime's strtol does on overflow (no wrap-around).
LONG Atol32(const char *text);

} // namespace qdb_host
