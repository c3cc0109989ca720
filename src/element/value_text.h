#pragma once

#include "qdb/export.h"
#include "qdb/host/string.h"
#include "qdb/host/types.h"

// The SQL text of a bound value, by the DAO type of its column. Internal to
// the element binder (exported for its tests); locale-independent, so a
// decimal point stays a point.
namespace qdb_element {

// The text read as the framework's atol does, at its 32-bit width: leading
// white space, an optional sign, decimal digits up to the first other
// character; 0 when there are none; out-of-range values saturate.
QDB_EXPORT LONG ReadLong(const char *text);

// The text read as atof does in the "C" locale (leading white space, a
// decimal or hexadecimal number, inf or nan; out of range gives infinity);
// 0 when it does not start with a number.
QDB_EXPORT double ReadDouble(const char *text);

// How the data source reads string literals.
enum class LiteralStyle {
    standard,         // only a doubled quote is special
    backslashEscapes, // a backslash escapes the next character too
};

// Sets out to the SQL text of `text` for a column of DAO type nType and
// returns true, or returns false (out unchanged) when the type cannot be
// written from a text (binary types, unknown codes) or the number is not finite.
QDB_EXPORT bool RenderValue(int nType, const char *text, LiteralStyle style, CString &out);

} // namespace qdb_element
