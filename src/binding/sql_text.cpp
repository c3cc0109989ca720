/*
 * Quotes text as SQL literals and upper-cases names, working on copies throughout.
 */
#include "sql_text.h"

namespace qdb_binding {

CString QuotedLiteral(const CString &text)
{
    CString literal = text;
    // The text it's becomes 'it''s', so the inner quote does not end the literal.
    literal.Replace("'", "''");
    return "'" + literal + "'";
}

CString UpperCased(CString name)
{
    name.MakeUpper();
    return name;
}

} // namespace qdb_binding
