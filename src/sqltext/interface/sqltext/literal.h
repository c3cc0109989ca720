#pragma once

#include "qdb/host/codepage.h"
#include "qdb/host/string.h"

// The one way the library writes a value into SQL text as a string literal.
namespace qdb_sqltext {

// How the reader of the SQL text reads string literals.
enum class LiteralStyle {
    standard,         // only a doubled quote is special
    backslashEscapes, // a backslash escapes the next character too
};

// Appends text, up to its first zero byte, as an SQL string literal, so that
// the text can only ever be a value: between single quotes, each quote inside
// doubled wherever it stands (0x27 is a trail byte of no ANSI code page, so to
// every reader it is a quote, also right after a lead byte). For a reader of
// backslash escapes each backslash is doubled too, except the trail byte of a
// double-byte character of the ANSI code page (as in Shift-JIS), which such a
// server reads in the client encoding as part of its character.
inline void AppendSqlLiteral(CString &sql, const char *text, LiteralStyle style = LiteralStyle::standard)
{
    const bool escapes = style == LiteralStyle::backslashEscapes;
    bool trailByte = false;
    sql += '\'';
    for (const char *p = text; *p != '\0'; ++p) {
        const auto byte = static_cast<BYTE>(*p);
        if (byte == '\'')
            sql += '\'';
        else if (byte == '\\' && escapes && !trailByte)
            sql += '\\';
        sql += *p;
        // Only a reader of escapes needs to know where characters start.
        if (escapes)
            trailByte = !trailByte && byte != '\'' && IsDBCSLeadByte(byte);
    }
    sql += '\'';
}

inline CString SqlLiteral(const char *text, LiteralStyle style = LiteralStyle::standard)
{
    CString literal;
    AppendSqlLiteral(literal, text, style);
    return literal;
}

} // namespace qdb_sqltext
