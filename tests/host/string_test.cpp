/*
 * Checks the platform's CString by what its operations leave behind, in text and in length.
 * Operations that yield a string are rows of one table: each row holds a function that builds the
 * value, and a single parameterized test runs it and compares the result. Searching, letter case
 * and comparison have tests of their own, because they return positions or signs or depend on the
 * ANSI code page. Where the code page matters, a scope object sets it before the strings are used.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <ostream>
#include <string>

#include "support/test_support.h"

namespace {

struct StringCase {
    const char *name;
    // A function and not a finished CString, so the operation runs inside the test and not while
    // the cases are being set up.
    std::function<CString()> make;
    std::string expected;
};

void PrintTo(const StringCase &c, std::ostream *os) { *os << c.name; }

class StringOperation : public ::testing::TestWithParam<StringCase> {};

// The value is passed as a long long, which is what the I64 formats read. With %I64u, -1 therefore
// prints as 2^64 - 1.
CString Formatted(const char *format, long long value)
{
    CString text;
    text.Format(format, value);
    return text;
}

CString Changed(const char *text, const std::function<void(CString &)> &change)
{
    CString value(text);
    change(value);
    return value;
}

// Several rows pin down the edges: the width in %08I64d counts the minus sign, %% is used up
// before I64d could be taken for a format, and positions or counts past the end are cut to the
// text instead of failing.
INSTANTIATE_TEST_SUITE_P(
    String, StringOperation,
    ::testing::Values(
        StringCase{"FormatI64Min", [] { return Formatted("%I64d", LLONG_MIN); }, "-9223372036854775808"},
        StringCase{"FormatI64Width", [] { return Formatted("[%08I64d]", -42); }, "[-0000042]"},
        StringCase{"FormatI64Unsigned", [] { return Formatted("%I64u", -1); }, "18446744073709551615"},
        StringCase{"FormatI64Hex", [] { return Formatted("%I64X", 0xABCDEF0123LL); }, "ABCDEF0123"},
        StringCase{"FormatPercentI64", [] { return Formatted("%%I64d %I64d", 5); }, "%I64d 5"},
        StringCase{"FormatLong",
                   [] {
                       // The result is 302 bytes long, so a small fixed buffer inside Format would
                       // cut it.
                       CString text;
                       text.Format("%s|%d", std::string(300, 'x').c_str(), 7);
                       return text;
                   },
                   std::string(300, 'x') + "|7"},
        StringCase{"AppendFormatOwnText",
                   [] {
                       CString text(std::string(300, 'y'));
                       // The argument points into the very text being extended. The new part must
                       // be formed before the old storage is changed or released, or the 300 added
                       // bytes would be lost.
                       text.AppendFormat("%s", text.GetString());
                       return text;
                   },
                   std::string(600, 'y')},
        StringCase{"LeftBeyond", [] { return CString("abc").Left(5); }, "abc"},
        StringCase{"LeftNegative", [] { return CString("abc").Left(-1); }, ""},
        StringCase{"MidFrom", [] { return CString("abcdef").Mid(2); }, "cdef"},
        StringCase{"MidCount", [] { return CString("abcdef").Mid(1, 3); }, "bcd"},
        StringCase{"MidPastEnd", [] { return CString("abc").Mid(5, 2); }, ""},
        StringCase{"Right", [] { return CString("abcdef").Right(2); }, "ef"},
        StringCase{"RightBeyond", [] { return CString("ab").Right(9); }, "ab"},
        StringCase{"Trim", [] { return Changed(" \t a b \n", [](CString &s) { s.Trim(); }); }, "a b"},
        StringCase{"TrimLeftChars", [] { return Changed("xxyax", [](CString &s) { s.TrimLeft("xy"); }); }, "ax"},
        StringCase{"TrimRightChar", [] { return Changed("axx", [](CString &s) { s.TrimRight('x'); }); }, "a"},
        StringCase{"ReplaceText", [] { return Changed("a'b''c", [](CString &s) { s.Replace("'", "''"); }); },
                   "a''b''''c"},
        StringCase{"ReplaceChar", [] { return Changed("a.b.c", [](CString &s) { s.Replace('.', '/'); }); }, "a/b/c"},
        StringCase{"Remove", [] { return Changed("a-b-c", [](CString &s) { s.Remove('-'); }); }, "abc"},
        StringCase{"InsertPastEnd", [] { return Changed("ab", [](CString &s) { s.Insert(9, "cd"); }); }, "abcd"},
        StringCase{"Delete", [] { return Changed("abcdef", [](CString &s) { s.Delete(1, 2); }); }, "adef"},
        StringCase{"DeleteBeyond", [] { return Changed("abc", [](CString &s) { s.Delete(2, 10); }); }, "ab"},
        StringCase{"Reverse", [] { return Changed("abc", [](CString &s) { s.MakeReverse(); }); }, "cba"},
        StringCase{"Concatenate", [] { return CString("a") + "b" + CString("c") + 'd'; }, "abcd"},
        StringCase{"Repeat", [] { return CString('z', 3); }, "zzz"},
        StringCase{"Buffer",
                   [] {
                       CString text;
                       // Room for 16 characters comes with one more byte for the terminator, hence
                       // the 17 below. ReleaseBuffer then takes the length from the terminating
                       // zero, here 7.
                       char *buffer = text.GetBuffer(16);
                       std::snprintf(buffer, 17, "%s", "written");
                       text.ReleaseBuffer();
                       return text;
                   },
                   "written"}),
    [](const ::testing::TestParamInfo<StringCase> &info) { return std::string(info.param.name); });

TEST_P(StringOperation, GivesTheExpectedText)
{
    const CString result = GetParam().make();
    EXPECT_EQ(result.str(), GetParam().expected);
    // Checked apart from the text, since the length counts bytes and must agree with what was
    // stored.
    EXPECT_EQ(result.GetLength(), static_cast<int>(GetParam().expected.size()));
}

TEST(String, FindCountsBytes)
{
    // The two bytes of the Hangul character take positions 0 and 1, so the first '-' is at 2, 'a'
    // at 3, the second '-' at 4 and 'b' at 5.
    const CString text("\xC7\xD1-a-b");
    EXPECT_EQ(text.Find('-'), 2);
    EXPECT_EQ(text.Find('-', 3), 4);
    EXPECT_EQ(text.Find("a-"), 3);
    EXPECT_EQ(text.Find('z'), -1);
    EXPECT_EQ(text.Find('-', 99), -1);
    EXPECT_EQ(text.ReverseFind('-'), 4);
    // The earliest position in the text wins, not the first character of the set: 'a' at 3 comes
    // before 'b' at 5.
    EXPECT_EQ(text.FindOneOf("ba"), 3);
}

struct CaseChange {
    UINT codePage;
    const char *text;
    const char *upper;
    const char *lower;
};

// The same bytes 81 61 stay whole in 949 but are two characters in 1252, where the 'a' becomes
// 'A'. A lead byte at the end without its trail byte is kept, and E9 in 1252 does not change
// either.
TEST(String, CaseChangesSingleByteLettersOnly)
{
    // In 949, 81 61 and 81 41 are Hangul whose trail bytes look like 'a' and 'A'.
    const CaseChange cases[] = {
        {949, "a\xC7\xD1z", "A\xC7\xD1Z", "a\xC7\xD1z"},
        {949, "\x81\x61x\x81\x41", "\x81\x61X\x81\x41", "\x81\x61x\x81\x41"},
        {949, "x\xC7", "X\xC7", "x\xC7"},
        {1252, "\x81\x61\xE9", "\x81\x41\xE9", "\x81\x61\xE9"},
        {65001, "\xC3\xA9t\xC3\x89", "\xC3\xA9T\xC3\x89", "\xC3\xA9t\xC3\x89"},
    };
    for (const CaseChange &c : cases) {
        // Lives for one round of the loop, so each case runs under its own code page.
        qdbtest::CodePageScope scope(c.codePage);
        CString upper(c.text), lower(c.text);
        upper.MakeUpper();
        lower.MakeLower();
        EXPECT_EQ(upper, c.upper) << c.codePage << " " << c.text;
        EXPECT_EQ(lower, c.lower) << c.codePage << " " << c.text;
    }
}

TEST(String, CompareNoCaseIsMultibyteAware)
{
    {
        // The inner block ends this scope before the one for 1252 begins.
        qdbtest::CodePageScope scope(949);
        EXPECT_EQ(CString("Name\xC7\xD1").CompareNoCase("nAME\xC7\xD1"), 0);
        EXPECT_NE(CString("\x81\x61").CompareNoCase("\x81\x41"), 0) << "two different Hangul characters";
    }
    qdbtest::CodePageScope scope(1252);
    EXPECT_EQ(CString("\x81\x61").CompareNoCase("\x81\x41"), 0);
    EXPECT_LT(CString("abc").CompareNoCase("ABD"), 0);
    EXPECT_GT(CString("b").CompareNoCase("A"), 0);
    // Equal as far as the shorter text goes, so the shorter one sorts first.
    EXPECT_LT(CString("ab").CompareNoCase("AB_"), 0);
}

TEST(String, ComparisonsAndNulls)
{
    EXPECT_TRUE(CString("a") < CString("b"));
    EXPECT_TRUE(CString("b") > "a");
    EXPECT_TRUE("a" == CString("a"));
    EXPECT_TRUE(CString(static_cast<const char *>(nullptr)).IsEmpty());
    // The count is 1, so only the first byte is taken.
    EXPECT_EQ(CString("ab", 5 - 4), "a");
    CString text("x");
    // Appending a null pointer adds nothing, just as building from one gives an empty string.
    text += static_cast<const char *>(nullptr);
    EXPECT_EQ(text, "x");
    // C7 is 199 unsigned and sorts after 'a' (97); as a signed char it would be -57 and sort
    // before it.
    EXPECT_EQ(CString("\xC7").Compare("a") > 0, true) << "bytes compare unsigned";
}

} // namespace
