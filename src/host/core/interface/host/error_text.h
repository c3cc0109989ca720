#pragma once

#include "qdb/host/types.h"

namespace qdb_host {

// Copies text into an exception's message buffer of nMaxError bytes, cut so
// that a character of the ANSI code page (double-byte, or a UTF-8 sequence
// under 65001) is never split, always
// terminated; sets the help context to 0. TRUE when there was room for the
// terminator (nMaxError > 0), FALSE otherwise. Internal.
BOOL CopyErrorText(const char *text, LPTSTR lpszError, UINT nMaxError, UINT *pnHelpContext);

} // namespace qdb_host
