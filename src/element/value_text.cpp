#include "element/value_text.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "qdb/host/codepage.h"
#include "qdb/host/dao.h"

namespace qdb_element {

namespace {

const char *SkipSpace(const char *text)
{
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    return text;
}

// Formats with "%d" semantics.
void RenderInteger(LONG value, CString &out) { out.Format("%d", value); }

// "%f" (six decimals) when that text reads back as the same double, otherwise
// the shortest text that does: "%f" would write 0.0000001 as 0.000000.
bool RenderDouble(double value, CString &out)
{
    if (!std::isfinite(value))
        return false;
    char buffer[400]; // the fixed form of the largest double has 309 digits
    std::to_chars_result fixed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    double readBack = 0;
    std::from_chars(buffer, fixed.ptr, readBack);
    if (readBack != value)
        fixed = std::to_chars(buffer, buffer + sizeof buffer, value);
    out = CString(buffer, static_cast<int>(fixed.ptr - buffer));
    return true;
}

// The text between single quotes, so that no value can end its literal early.
// A quote is doubled wherever it stands: 0x27 is a trail byte of no ANSI code
// page, so to every server it is a quote, also right after a lead byte. For a
// session that reads backslash escapes each backslash is doubled too, except
// the trail byte of a double-byte character (as in Shift-JIS), which such a
// server reads in the client encoding as part of its character.
void RenderQuoted(const char *text, LiteralStyle style, CString &out)
{
    std::string quoted;
    quoted.reserve(std::strlen(text) + 2);
    quoted += '\'';
    bool trailByte = false;
    for (const char *p = text; *p; ++p) {
        const BYTE byte = static_cast<BYTE>(*p);
        if (byte == '\'')
            quoted += '\'';
        else if (byte == '\\' && style == LiteralStyle::backslashEscapes && !trailByte)
            quoted += '\\';
        quoted += *p;
        trailByte = !trailByte && byte != '\'' && IsDBCSLeadByte(byte);
    }
    quoted += '\'';
    out = CString(std::move(quoted));
}

} // namespace

LONG ReadLong(const char *text)
{
    const char *p = SkipSpace(text);
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<LONG>(value);
}

double ReadDouble(const char *text)
{
    // strtod in the "C" locale is atof without the process locale's decimal comma.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text, nullptr, cLocale);
}

bool RenderValue(int nType, const char *text, LiteralStyle style, CString &out)
{
    switch (nType) {
    case dbByte:
    case dbInteger:
    case dbLong: RenderInteger(ReadLong(text), out); return true;
    case dbBoolean: {
        // A quoted digit: PostgreSQL's boolean takes '1' and '0', and the
        // integer columns of MariaDB and SQLite take them too. Only a non-zero
        // number is true; "nan" is not a number.
        const double value = ReadDouble(text);
        out = value != 0 && !std::isnan(value) ? "'1'" : "'0'";
        return true;
    }
    case dbCurrency:
    case dbSingle:
    case dbDouble: return RenderDouble(ReadDouble(text), out);
    case dbDate:
    case dbText:
    case dbMemo:
    case dbGUID: RenderQuoted(text, style, out); return true;
    default: return false;
    }
}

} // namespace qdb_element
