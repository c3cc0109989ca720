#pragma once

#include "qdb/host/string.h"

// The one way the library writes a value into SQL text as a string literal.
namespace qdb_sqltext {

// Appends text, up to its first zero byte, as an SQL string literal: in single
// quotes, each single quote inside doubled, so that the text can only ever be
// a value.
inline void AppendSqlLiteral(CString &sql, const char *text)
{
    sql += '\'';
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == '\'')
            sql += '\'';
        sql += *p;
    }
    sql += '\'';
}

inline CString SqlLiteral(const char *text)
{
    CString literal;
    AppendSqlLiteral(literal, text);
    return literal;
}

} // namespace qdb_sqltext
