#pragma once

#include "qdb/export.h"
#include "qdb/host/string.h"

/// @file
/// CQDBUnicode, the text conversions between the ANSI code page and the engine.

/// CQDBUnicode: the conversions between the callers' ANSI code page and the
/// engine's UTF-8, with UTF-16 as the intermediate form. Stateless: every
/// operation is static and may be called from any thread.
///
/// The pointer conversions return a buffer allocated with malloc that the
/// caller releases with free, or NULL when memory runs out. They validate
/// nothing, read nothing past the terminator, and combine a UTF-16 surrogate
/// pair into one four-byte UTF-8 sequence (and back); a lone surrogate is
/// encoded alone in three bytes.
///
/// The string conversions take their source by value, so the caller's string
/// is never touched, and report failure as false, leaving dst unchanged where
/// no conversion could start. Bytes that are invalid in the source encoding or
/// have no counterpart in the target are replaced, so a non-empty text never
/// converts to nothing. MBCSToUTF8 reads the ANSI code page; UTF8ToMBCS writes
/// the code page GetConsoleCP reports, or the ANSI code page when that is 0.
class QDB_EXPORT CQDBUnicode {
public:
    /// Nothing to assign: the class holds no state.
    CQDBUnicode &operator=(const CQDBUnicode &) { return *this; }

    /// Zero-terminated UTF-16 to UTF-8 (free the result with free).
    static unsigned char *UnicodeToUTF8(const unsigned short *pszText);
    /// Zero-terminated UTF-8 to UTF-16 (free the result with free).
    static unsigned short *UTF8ToUnicode(const unsigned char *pszText);
    /// Text in the ANSI code page to UTF-8, into dst; false on failure.
    static bool MBCSToUTF8(CString src, CString &dst);
    /// UTF-8 to the ANSI code page, into dst; false on failure.
    static bool UTF8ToMBCS(CString src, CString &dst);
};
