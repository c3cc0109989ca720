#pragma once

#include <cstddef>
#include <string>

#include "qdb/host/string.h"

struct sqlite3_stmt;

// Text between the engine (UTF-8) and the callers' multibyte text, for the
// per-row paths (the cursors' text getters, the text binds) and CQDBUnicode.
namespace qdb_embedded {

// Toward the callers: the target is the code page GetConsoleCP reports, or the
// ANSI code page when that is 0. The output is replaced and its capacity
// reused. false when no converter exists.
bool Utf8ToMbcs(const char *data, size_t length, std::string &out);

// A column's text as the engine hands it out (zero-terminated UTF-8, nullptr
// for NULL), up to its first zero byte, in the callers' code page: the text
// the cursors' getters return. Empty for NULL and when no converter exists.
CString MbcsColumnText(const char *utf8);
// The same text written into out, in out's own room where the text passes
// unchanged (the record binding reads into the caller's variables so).
void MbcsColumnTextInto(const char *utf8, CString &out);

// Binds a caller's zero-terminated text (ANSI code page; nullptr reads as the
// empty text, as CString reads it) to a parameter as UTF-8: the empty text as
// an empty text, not NULL; a text that converts to itself as it is; any other
// through buffer. The engine copies the bytes, so buffer is free again on
// return. Raises -1 when the page has no converter; otherwise returns the
// engine's code.
int BindAnsiText(sqlite3_stmt *stmt, int index, const char *text, std::string &buffer);

} // namespace qdb_embedded
