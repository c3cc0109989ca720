#pragma once

#include "qdb/host/string.h"

// SQL text for the subsystems that call the SQLite engine (internal): the
// embedded database, record binding and the grid-table store each place
// names into statements, and none of them may use another's headers.
namespace qdb_sqltext {

// Whether the name can stand in a statement as it is: an identifier of
// [A-Za-z_\x80-\xFF][A-Za-z0-9_$\x80-\xFF]* (bytes of double-byte and UTF-8
// characters count as letters) that is not one of the engine's keywords.
bool IsPlainName(const char *name);

// A name the library read from a file (a table or column name), placed into a
// statement so that it cannot end its place there: a plain name keeps the form
// the statement has always written, between open and close ("", or the quotes
// or brackets of that place); any other name takes the engine's double-quote
// form, each double quote in it doubled.
CString PlacedName(const char *name, const char *open = "", const char *close = "");

} // namespace qdb_sqltext
