/*
 * Drives the CQDBUnicode conversions from tables of cases and compares the results byte by byte or
 * unit by unit. The first half covers the pointer conversions between zero-terminated UTF-16 units
 * and UTF-8, through two helpers that own the buffers; the second half covers the CString
 * conversions between an ANSI code page and UTF-8. Those depend on the current code page, so a
 * CodePageScope has to be alive before the first conversion of a test. Cases that hold in both
 * directions are kept apart from those that hold only when decoding.
 */
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qdb/qdb.h>

#include "support/test_support.h"

namespace {

using Units = std::vector<unsigned short>;
using Bytes = std::string;

// Releases a buffer of the pointer conversions.
struct Free {
    // The conversions hand back memory that belongs to free(); the default deleter of unique_ptr
    // would call delete on it.
    void operator()(void *p) const { std::free(p); }
};

// Takes the units by value, since the terminator is added to this copy and the case stays
// unchanged. The result is read up to its first zero byte.
Bytes ToUtf8(Units units)
{
    units.push_back(0);
    std::unique_ptr<unsigned char, Free> result(CQDBUnicode::UnicodeToUTF8(units.data()));
    EXPECT_NE(result, nullptr);
    // A null result has already failed the test above; the empty text only avoids reading through
    // it. ASSERT_NE cannot be used in a function that returns a value.
    return result ? Bytes(reinterpret_cast<const char *>(result.get())) : Bytes();
}

// The input sits at the very end of its own allocation, so the sanitizer
// build catches any read past the terminator.
Units ToUnits(const Bytes &bytes)
{
    std::unique_ptr<unsigned char[]> input(new unsigned char[bytes.size() + 1]);
    // The extra byte is the terminator that c_str() guarantees; the conversion gets no length and
    // finds the end by it.
    std::memcpy(input.get(), bytes.c_str(), bytes.size() + 1);
    std::unique_ptr<unsigned short, Free> result(CQDBUnicode::UTF8ToUnicode(input.get()));
    EXPECT_NE(result, nullptr);
    Units units;
    // A null result ends the loop at once and gives no units, after the failure has been recorded.
    for (const unsigned short *u = result.get(); u && *u; ++u)
        units.push_back(*u);
    return units;
}

struct EncodingCase {
    const char *name;
    Units units;
    // Made from a literal, so it ends at the first zero byte. Some literals are split after an
    // escape because a hex escape takes every hex digit that follows: "\x80A" would be one escape,
    // not two characters.
    Bytes utf8;
};

// Googletest prints the parameter with this when a case fails, so the output shows the case name.
std::ostream &operator<<(std::ostream &os, const EncodingCase &c) { return os << c.name; }

// Both directions agree on these.
const EncodingCase kBothWays[] = {
    {"empty", {}, ""},
    {"ascii", {'A', 'z'}, "Az"},
    {"two bytes", {0x00E9, 0x07FF}, "\xC3\xA9\xDF\xBF"},
    {"three bytes", {0x20AC, 0x0800, 0xFFFF}, "\xE2\x82\xAC\xE0\xA0\x80\xEF\xBF\xBF"},
    {"hangul", {0xD55C, 0xAE00}, "\xED\x95\x9C\xEA\xB8\x80"},
    {"pair is one four-byte sequence", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
    {"first and last plane beyond the basic one", {0xD800, 0xDC00, 0xDBFF, 0xDFFF}, "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
    {"pair among others",
     {'a', 0xD842, 0xDFB7, 'b'},
     "a\xF0\xA0\xAE\xB7"
     "b"},
    {"lone high surrogate alone in three bytes",
     {0xD800, 'A'},
     "\xED\xA0\x80"
     "A"},
    {"lone low surrogate alone in three bytes", {0xDC00}, "\xED\xB0\x80"},
    {"high surrogate at the end", {'x', 0xD83D}, "x\xED\xA0\xBD"},
    {"low before high is no pair", {0xDE00, 0xD83D}, "\xED\xB8\x80\xED\xA0\xBD"},
};

class BothWays : public ::testing::TestWithParam<EncodingCase> {};

// For the pair D83D DE00 the code point is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which gives
// F0 9F 98 80. A surrogate without its partner is encoded by itself, D800 as ED A0 80.
TEST_P(BothWays, UnicodeToUTF8) { EXPECT_EQ(ToUtf8(GetParam().units), GetParam().utf8); }

// Lone surrogates come back from their three bytes unchanged, so even ill-formed UTF-16 survives
// the way there and back.
TEST_P(BothWays, UTF8ToUnicode) { EXPECT_EQ(ToUnits(GetParam().utf8), GetParam().units); }

INSTANTIATE_TEST_SUITE_P(Cases, BothWays, ::testing::ValuesIn(kBothWays));

// Decoding validates nothing, and a sequence cut short by the terminator
// yields nothing and reads no further.
const EncodingCase kDecodeOnly[] = {
    {"two high surrogates then a pair", {0xD83D, 0xD83D, 0xDE00}, "\xED\xA0\xBD\xF0\x9F\x98\x80"},
    {"cut three-byte sequence", {'A'}, "A\xE2\x82"},
    {"cut four-byte sequence", {'A'}, "A\xF0\x9F\x98"},
    {"lone lead byte", {}, "\xC3"},
    {"stray continuation byte starts a two-byte sequence",
     {0x0001},
     "\x80"
     "A"},
    {"four-byte form of a basic-plane character", {0x20AC}, "\xF0\x82\x82\xAC"},
};

// Kept out of BothWays because encoding need not give these bytes back: 20AC is encoded as E2 82
// AC, not as F0 82 82 AC.
class DecodeOnly : public ::testing::TestWithParam<EncodingCase> {};

// In the stray byte case 80 supplies five zero bits and 'A' (41) its low six bits, 1, so both
// bytes become the single unit 0001 and no 'A' follows.
TEST_P(DecodeOnly, UTF8ToUnicode) { EXPECT_EQ(ToUnits(GetParam().utf8), GetParam().units); }

INSTANTIATE_TEST_SUITE_P(Cases, DecodeOnly, ::testing::ValuesIn(kDecodeOnly));

// Text in an ANSI code page and the same text in UTF-8.
struct CodePageCase {
    UINT codePage;
    Bytes ansi;
    Bytes utf8;
};

std::ostream &operator<<(std::ostream &os, const CodePageCase &c) { return os << "code page " << c.codePage; }

class StringConversion : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(StringConversion, RoundTrip)
{
    qdbtest::CodePageScope codePage(GetParam().codePage);
    // A target that starts with text shows that the conversion replaces the old content instead of
    // appending to it.
    CString utf8("not yet");
    ASSERT_TRUE(CQDBUnicode::MBCSToUTF8(CString(GetParam().ansi), utf8));
    EXPECT_EQ(utf8.str(), GetParam().utf8);

    CString ansi("not yet");
    // Converts the result of the first step, not the expected text, so this is a true round trip.
    ASSERT_TRUE(CQDBUnicode::UTF8ToMBCS(utf8, ansi));
    EXPECT_EQ(ansi.str(), GetParam().ansi);
    // The length counts bytes, not characters: the 949 case has four characters in 7 bytes. A
    // terminator counted as text would show here.
    EXPECT_EQ(ansi.GetLength(), static_cast<int>(GetParam().ansi.size()));
}

TEST_P(StringConversion, EmptyTextGivesEmptyText)
{
    qdbtest::CodePageScope codePage(GetParam().codePage);
    // Empty input is a success that clears the target, unlike a failed conversion, which leaves it
    // alone.
    CString dst("old");
    ASSERT_TRUE(CQDBUnicode::MBCSToUTF8(CString(), dst));
    EXPECT_TRUE(dst.IsEmpty());
    // Filled again because the first conversion has just emptied it; otherwise the second check
    // would pass without any work done.
    dst = "old";
    ASSERT_TRUE(CQDBUnicode::UTF8ToMBCS(CString(), dst));
    EXPECT_TRUE(dst.IsEmpty());
}

TEST_P(StringConversion, StopsAtAnEmbeddedZeroByte)
{
    qdbtest::CodePageScope codePage(GetParam().codePage);
    // The zero is added as a string of length one, since a literal "\0tail" would end at its first
    // byte and append nothing.
    Bytes withZero = GetParam().ansi + Bytes(1, '\0') + "tail";
    CString utf8;
    ASSERT_TRUE(CQDBUnicode::MBCSToUTF8(CString(withZero), utf8));
    EXPECT_EQ(utf8.str(), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(CodePages, StringConversion,
                         ::testing::Values(
                             // 한글, and 똠, which 949 has but EUC-KR lacks.
                             CodePageCase{949,
                                          "\xC7\xD1\xB1\xDB"
                                          "a\x8C\x63",
                                          "\xED\x95\x9C\xEA\xB8\x80"
                                          "a\xEB\x98\xA0"},
                             CodePageCase{1252, "\x80 caf\xE9", "\xE2\x82\xAC caf\xC3\xA9"},
                             // An emoji stays one four-byte sequence both ways.
                             CodePageCase{65001, "\xED\x95\x9C \xF0\x9F\x98\x80", "\xED\x95\x9C \xF0\x9F\x98\x80"}));

// Invalid or unmapped input is replaced, never dropped to nothing.
struct ReplacementCase {
    UINT codePage;
    // Also decides how input and expected are encoded: when true, input is in the code page and
    // expected in UTF-8; when false, the reverse.
    bool toUtf8;
    Bytes input;
    // The replacement depends on the target: EF BF BD (U+FFFD) where it is UTF-8, page 65001
    // included, and "?" in 949 and 1252.
    Bytes expected;
};

std::ostream &operator<<(std::ostream &os, const ReplacementCase &c)
{
    return os << "code page " << c.codePage << (c.toUtf8 ? " to UTF-8" : " from UTF-8");
}

class Replacement : public ::testing::TestWithParam<ReplacementCase> {};

TEST_P(Replacement, InvalidOrUnmappedInput)
{
    qdbtest::CodePageScope codePage(GetParam().codePage);
    CString out;
    bool ok = GetParam().toUtf8 ? CQDBUnicode::MBCSToUTF8(CString(GetParam().input), out)
                                : CQDBUnicode::UTF8ToMBCS(CString(GetParam().input), out);
    // A replaced character still counts as success, so callers cannot learn from the return value
    // that text was lost.
    ASSERT_TRUE(ok);
    EXPECT_EQ(out.str(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Replacement,
                         ::testing::Values(ReplacementCase{65001, true, "A\xFF", "A\xEF\xBF\xBD"},
                                           ReplacementCase{65001, false, "\xC3", "\xEF\xBF\xBD"},
                                           // Thai and Hangul have no counterpart in 949 and 1252.
                                           ReplacementCase{949, false,
                                                           "\xE0\xB8\x81"
                                                           "a",
                                                           "?a"},
                                           ReplacementCase{1252, false, "\xED\x95\x9C", "?"},
                                           // A character beyond the basic plane is one character,
                                           // replaced once.
                                           ReplacementCase{949, false,
                                                           "\xF0\x9F\x98\x80"
                                                           "a",
                                                           "?a"},
                                           ReplacementCase{1252, false, "a\xF0\xA0\xAE\xB7", "a?"}));

// Without a converter for the code page nothing can be converted: that is
// reported, and the target is left as it was (not emptied, which a caller
// would take for a converted empty text).
TEST(StringConversionFailure, CodePageWithoutConverter)
{
    qdbtest::CodePageScope codePage(12345);
    CString dst("kept");
    // Plain ASCII is refused too, although its bytes would be the same in UTF-8: there is no
    // shortcut around the converter.
    EXPECT_FALSE(CQDBUnicode::MBCSToUTF8(CString("abc"), dst));
    EXPECT_EQ(dst, "kept");
    // Reuses the target of the first call, which must still hold "kept" for the next check to mean
    // anything.
    EXPECT_FALSE(CQDBUnicode::UTF8ToMBCS(CString("abc"), dst));
    EXPECT_EQ(dst, "kept");
}

} // namespace
