#pragma once

#include "qdb/host/string.h"

namespace qdb_embedded {

// Appends text as an SQL string literal: in single quotes, each single quote
// inside doubled, so that the text can only ever be a value.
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

} // namespace qdb_embedded
