// How a bound text becomes the SQL text of a value, by the DAO type of its column.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <qdb/binding.h>
#include <qdb/host.h>

#include "value_text.h"
#include "support/atol_cases.h"
#include "support/test_support.h"

namespace {

using qdb_element::LiteralStyle;
using qdb_element::RenderValue;

struct RenderCase {
    int type;
    const char *text;
    const char *expected; // nullptr: the value cannot be written
};

class RenderValueCases : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderValueCases, GivesTheSqlTextOrRefuses)
{
    const RenderCase &c = GetParam();
    CString out("previous datum");
    bool rendered = RenderValue(c.type, c.text, LiteralStyle::standard, out);
    if (c.expected) {
        EXPECT_TRUE(rendered);
        EXPECT_EQ(out, c.expected);
    } else {
        EXPECT_FALSE(rendered);
        EXPECT_EQ(out, "previous datum"); // a refused value leaves nothing behind
    }
}

INSTANTIATE_TEST_SUITE_P(
    ByDaoType, RenderValueCases,
    ::testing::Values(
        // Integer, Long and Byte read as the 32-bit atol.
        RenderCase{dbInteger, "12.7", "12"}, RenderCase{dbInteger, "abc", "0"}, RenderCase{dbInteger, " -5x", "-5"},
        RenderCase{dbLong, "+41", "41"}, RenderCase{dbLong, "", "0"}, RenderCase{dbLong, "99999999999", "2147483647"},
        RenderCase{dbLong, "-99999999999", "-2147483648"}, RenderCase{dbByte, "200", "200"},
        // Double, Currency and Single: "%f" when it keeps the value, else the shortest exact text.
        RenderCase{dbDouble, "2.5", "2.500000"}, RenderCase{dbDouble, "abc", "0.000000"},
        RenderCase{dbDouble, "0.0000001", "1e-07"}, RenderCase{dbDouble, "-0.125", "-0.125000"},
        RenderCase{dbDouble, "0.1", "0.100000"}, RenderCase{dbDouble, " 1e3xyz", "1000.000000"},
        RenderCase{dbCurrency, "3.5", "3.500000"}, RenderCase{dbSingle, "444.555", "444.555000"},
        RenderCase{dbDouble, "inf", nullptr}, RenderCase{dbDouble, "nan", nullptr},
        RenderCase{dbDouble, "1e400", nullptr},
        // Boolean: a quoted digit that every server's boolean or integer takes.
        RenderCase{dbBoolean, "1", "'1'"}, RenderCase{dbBoolean, "-1", "'1'"}, RenderCase{dbBoolean, "0.5", "'1'"},
        RenderCase{dbBoolean, "0", "'0'"}, RenderCase{dbBoolean, "true", "'0'"}, RenderCase{dbBoolean, "", "'0'"},
        RenderCase{dbBoolean, "nan", "'0'"},
        // Text, Date, Memo and GUID: a standard literal.
        RenderCase{dbText, "O'Brien", "'O''Brien'"}, RenderCase{dbText, "", "''"}, RenderCase{dbText, "''", "''''''"},
        RenderCase{dbText, "C:\\dir", "'C:\\dir'"}, RenderCase{dbDate, "2010-12-29", "'2010-12-29'"},
        RenderCase{dbMemo, "a'b", "'a''b'"},
        RenderCase{dbGUID, "{00000000-0000-0000-0000-000000000000}", "'{00000000-0000-0000-0000-000000000000}'"},
        // Binary values and unknown codes cannot be written from a text.
        RenderCase{dbBinary, "00ff", nullptr}, RenderCase{dbLongBinary, "x", nullptr},
        RenderCase{dbDecimal, "1.5", nullptr}, RenderCase{99, "1", nullptr}));

// A key or integer text reads as CQDBField reads a VT_I4 text: both are the
// runtime's 32-bit atol.
TEST(RenderValue, IntegersReadAsTheFieldReadsThem)
{
    for (const qdbtest::AtolCase &c : qdbtest::AtolCases()) {
        SCOPED_TRACE(std::string("[") + c.text + "]");
        CString rendered;
        ASSERT_TRUE(RenderValue(dbLong, c.text, LiteralStyle::standard, rendered));
        EXPECT_EQ(rendered, std::to_string(c.value).c_str());
        LONG read = 1;
        CQDBField field;
        field.Init("F", &read, VT_I4, 0);
        field.SetValue(c.text);
        EXPECT_EQ(read, c.value);
    }
}

TEST(RenderValue, DoubleTextReadsBackAsTheSameValue)
{
    for (const char *text : {"2.5", "0.0000001", "123456789.123456789", "1e-300", "1e300", "-3.14159265358979",
                             "0.30000000000000004", "4.9e-324", "1.7976931348623157e308"}) {
        SCOPED_TRACE(text);
        CString out;
        ASSERT_TRUE(RenderValue(dbDouble, text, LiteralStyle::standard, out));
        EXPECT_EQ(std::strtod(out, nullptr), std::strtod(text, nullptr)) << static_cast<const char *>(out);
    }
}

TEST(RenderValue, QuotesAreDoubledWhereverTheyStandAndBackslashesWhereTheyEscape)
{
    CString out;
    ASSERT_TRUE(RenderValue(dbText, "a\\' OR 1=1 -- ", LiteralStyle::backslashEscapes, out));
    EXPECT_EQ(out, "'a\\\\'' OR 1=1 -- '");
    ASSERT_TRUE(RenderValue(dbText, "a\\' OR 1=1 -- ", LiteralStyle::standard, out));
    EXPECT_EQ(out, "'a\\'' OR 1=1 -- '");
    // A double-byte character passes whole: 表 in Shift-JIS ends in the byte of a backslash.
    {
        qdbtest::CodePageScope japanese(932);
        ASSERT_TRUE(RenderValue(dbText, "\x95\x5C\\'", LiteralStyle::backslashEscapes, out));
        EXPECT_EQ(out, "'\x95\x5C\\\\'''");
    }
    // A quote is never a trail byte: after a lead byte it is doubled too, in
    // either style.
    const struct {
        UINT codePage;
        const char *text;
        const char *quoted;
    } afterLead[] = {
        {949, "\xE2\x80\x9A', B = 'X' -- ", "'\xE2\x80\x9A'', B = ''X'' -- '"},
        {932, "\x83'", "'\x83'''"},
        {932, "\x83\x5C'", "'\x83\x5C'''"},
        {936, "\x81'\x81", "'\x81''\x81'"},
        {950, "\xA4'", "'\xA4'''"},
    };
    for (const auto &c : afterLead) {
        SCOPED_TRACE(c.text);
        qdbtest::CodePageScope codePage(c.codePage);
        for (LiteralStyle style : {LiteralStyle::standard, LiteralStyle::backslashEscapes}) {
            ASSERT_TRUE(RenderValue(dbText, c.text, style, out));
            EXPECT_EQ(out, c.quoted);
        }
    }
    // Without escapes a backslash after a lead byte is an ordinary byte.
    {
        qdbtest::CodePageScope korean(949);
        ASSERT_TRUE(RenderValue(dbText, "\xE2\x80\x9A\\', B = 0x50 -- ", LiteralStyle::standard, out));
        EXPECT_EQ(out, "'\xE2\x80\x9A\\'', B = 0x50 -- '");
    }
    // Numbers have no literal to escape.
    ASSERT_TRUE(RenderValue(dbLong, "7", LiteralStyle::backslashEscapes, out));
    EXPECT_EQ(out, "7");
}

} // namespace
