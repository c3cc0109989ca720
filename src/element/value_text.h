#pragma once

#include "qdb/host/string.h"
#include "qdb/host/types.h"
#include "sqltext/literal.h"

// The SQL text of a bound value, by the DAO type of its column. Internal to
// the element binder; locale-independent, so a decimal point stays a point.
namespace qdb_element {

// The text read as atof does in the "C" locale (leading white space, a
// decimal or hexadecimal number, inf or nan; out of range gives infinity);
// 0 when it does not start with a number.
double ReadDouble(const char *text);

// How the data source reads string literals.
using qdb_sqltext::LiteralStyle;

// Sets out to the SQL text of `text` for a column of DAO type nType and
// returns true, or returns false (out unchanged) when the type cannot be
// written from a text (binary types, unknown codes) or the number is not finite.
bool RenderValue(int nType, const char *text, LiteralStyle style, CString &out);

} // namespace qdb_element
