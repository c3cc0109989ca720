#include "value_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "host/runtime_numbers.h"
#include "qdb/host/dao.h"

namespace qdb_element {

namespace {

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

} // namespace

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
    case dbLong: RenderInteger(qdb_host::Atol32(text), out); return true;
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
    case dbGUID: out = qdb_sqltext::SqlLiteral(text, style); return true;
    default: return false;
    }
}

} // namespace qdb_element
