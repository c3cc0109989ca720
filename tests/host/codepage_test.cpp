/*
 * Checks the Windows code page functions as this host provides them, and the ANSI code page picked
 * from the environment. ToWide and FromWide wrap the two conversions in a measure-then-fill pair
 * of calls, and the tables run through them: text that maps both ways, bytes that cannot be
 * decoded, and characters the target page lacks. The ANSI code page is shared state, set through
 * CodePageScope or AfxSetAnsiCodePage, and CP_ACP means whatever it holds at the time.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using Wide = std::vector<WCHAR>;

// The first call, with no buffer, returns the number of units needed, and the second must fill
// exactly that many. A refused conversion returns 0 and gives an empty result.
Wide ToWide(UINT codePage, const std::string &bytes, DWORD flags = 0)
{
    const int needed = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    Wide out(static_cast<size_t>(needed));
    if (needed > 0) {
        EXPECT_EQ(
            MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), needed),
            needed);
    }
    return out;
}

// Measures and fills like ToWide. usedDefault goes into both calls, so after a non-empty
// conversion it holds the answer of the second.
std::string FromWide(UINT codePage, const Wide &units, const char *defaultChar = nullptr, BOOL *usedDefault = nullptr)
{
    const int needed = WideCharToMultiByte(codePage, 0, units.data(), static_cast<int>(units.size()), nullptr, 0,
                                           defaultChar, usedDefault);
    std::string out(static_cast<size_t>(needed), '\0');
    if (needed > 0) {
        EXPECT_EQ(WideCharToMultiByte(codePage, 0, units.data(), static_cast<int>(units.size()), out.data(), needed,
                                      defaultChar, usedDefault),
                  needed);
    }
    return out;
}

struct MappingCase {
    const char *name;
    UINT codePage;
    std::string bytes;
    Wide units;
};

void PrintTo(const MappingCase &c, std::ostream *os) { *os << c.name; }

class CodePageMapping : public ::testing::TestWithParam<MappingCase> {};

// AsciiTrailByte949 has the letter A as its second byte, which must be taken with the lead byte
// and not as text. The five bytes 1252 leaves undefined pass as the control codes of the same
// number. The emoji U+1F600 becomes a pair: taking off 0x10000 leaves 0xF600, whose upper ten bits
// give D83D and lower ten DE00. EmbeddedZero65001 passes its length, as a std::string built from
// the literal alone would end at the zero.
INSTANTIATE_TEST_SUITE_P(
    CodePage, CodePageMapping,
    ::testing::Values(
        MappingCase{"Hangul949", 949, "\xC7\xD1\xB1\xDB", {0xD55C, 0xAE00}},
        MappingCase{"ExtendedHangul949", 949, "\x8C\x63", {0xB620}},
        MappingCase{"AsciiTrailByte949", 949, "\x81\x41", {0xAC02}}, MappingCase{"Euro949", 949, "\xA2\xE6", {0x20AC}},
        MappingCase{"Mixed949", 949, "a\xC7\xD1 b", {'a', 0xD55C, ' ', 'b'}},
        MappingCase{"Euro1252", 1252, "\x80", {0x20AC}},
        MappingCase{"Undefined1252", 1252, "\x81\x8D\x8F\x90\x9D", {0x81, 0x8D, 0x8F, 0x90, 0x9D}},
        MappingCase{"Accents1252", 1252, "\xE9\xFF", {0xE9, 0xFF}},
        MappingCase{"Cyrillic1251", 1251, "\xC0\xFF", {0x0410, 0x044F}},
        MappingCase{"Hiragana932", 932, "\x82\xA0", {0x3042}}, MappingCase{"HalfWidth932", 932, "\xB1", {0xFF71}},
        MappingCase{"Han936", 936, "\xD6\xD0", {0x4E2D}}, MappingCase{"Han950", 950, "\xA4\xA4", {0x4E2D}},
        MappingCase{"Hangul65001", 65001, "\xED\x95\x9C", {0xD55C}},
        MappingCase{"Emoji65001", 65001, "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        MappingCase{"EmbeddedZero65001", 65001, std::string("a\0b", 3), {'a', 0, 'b'}}),
    [](const ::testing::TestParamInfo<MappingCase> &info) { return std::string(info.param.name); });

TEST_P(CodePageMapping, ConvertsBothWays)
{
    EXPECT_EQ(ToWide(GetParam().codePage, GetParam().bytes), GetParam().units);
    // Starts as TRUE so that the FALSE expected below can only come from the call. UTF-8 gets a
    // null pointer instead, because the conversion refuses to report a default character there.
    BOOL usedDefault = TRUE;
    BOOL *usedDefaultOut = GetParam().codePage == CP_UTF8 ? nullptr : &usedDefault;
    EXPECT_EQ(FromWide(GetParam().codePage, GetParam().units, nullptr, usedDefaultOut), GetParam().bytes);
    if (usedDefaultOut != nullptr) {
        EXPECT_FALSE(usedDefault);
    }
}

TEST_P(CodePageMapping, AnsiCodePageIsTheDefault)
{
    qdbtest::CodePageScope scope(GetParam().codePage);
    EXPECT_EQ(ToWide(CP_ACP, GetParam().bytes), GetParam().units);
    EXPECT_EQ(FromWide(CP_ACP, GetParam().units), GetParam().bytes);
}

class InvalidInput : public ::testing::TestWithParam<MappingCase> {};

// C7 before an apostrophe loses the lead byte only, since 27 cannot be a trail byte. In UTF-8, E4
// B8 is a valid beginning cut short and gives one U+FFFD, while ED A0, C0 and F4 90 can begin no
// character, so their bytes are replaced one by one: three for ED A0 80, four for F4 90 80 80. The
// literals are split before a and b because a hex escape would take those letters as further
// digits.
INSTANTIATE_TEST_SUITE_P(
    CodePage, InvalidInput,
    ::testing::Values(MappingCase{"LoneLeadByte949", 949, "\xC7", {0xFFFD}},
                      MappingCase{"InvalidByte949",
                                  949,
                                  "a\xFF"
                                  "b",
                                  {'a', 0xFFFD, 'b'}},
                      MappingCase{"BadTrailKeepsAscii949", 949, "\xC7'", {0xFFFD, '\''}},
                      MappingCase{"LoneContinuation65001", 65001, "\x80", {0xFFFD}},
                      MappingCase{"CutSequenceIsOne65001",
                                  65001,
                                  "\xE4\xB8"
                                  "a",
                                  {0xFFFD, 'a'}},
                      MappingCase{"EncodedSurrogate65001", 65001, "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
                      MappingCase{"Overlong65001", 65001, "\xC0\xAF", {0xFFFD, 0xFFFD}},
                      MappingCase{"BeyondUnicode65001", 65001, "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
                      MappingCase{"Undefined1253", 1253, "\xAA", {0xFFFD}}),
    [](const ::testing::TestParamInfo<MappingCase> &info) { return std::string(info.param.name); });

TEST_P(InvalidInput, IsReplacedAndNeverLost)
{
    EXPECT_EQ(ToWide(GetParam().codePage, GetParam().bytes), GetParam().units);
    const std::string &bytes = GetParam().bytes;
    EXPECT_EQ(MultiByteToWideChar(GetParam().codePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                  static_cast<int>(bytes.size()), nullptr, 0),
              0)
        << "strict conversions refuse it";
}

struct UnmappedCase {
    const char *name;
    UINT codePage;
    Wide units;
    std::string bytes;
};

void PrintTo(const UnmappedCase &c, std::ostream *os) { *os << c.name; }

class UnmappedCharacter : public ::testing::TestWithParam<UnmappedCase> {};

// A surrogate pair is one character and gives one question mark; D800 before x is half a pair, so
// it is replaced and x stays. DB40 DC41 is U+E0041, and DB40 with DC00 and with DC7F gives the two
// ends of the tag range.
INSTANTIATE_TEST_SUITE_P(
    CodePage, UnmappedCharacter,
    ::testing::Values(UnmappedCase{"Thai949", 949, {'a', 0x0E01, 'b'}, "a?b"},
                      UnmappedCase{"EmojiIsOneCharacter949", 949, {0xD83D, 0xDE00}, "?"},
                      UnmappedCase{"LoneSurrogate949", 949, {0xD800, 'x'}, "?x"},
                      UnmappedCase{"Han1252", 1252, {0x4E2D}, "?"},
                      // glibc's iconv drops the tag characters U+E0000 to U+E007F.
                      UnmappedCase{"TagCharacter949", 949, {0xDB40, 0xDC41}, "?"},
                      UnmappedCase{"TagsAmongText932", 932, {'a', 0xDB40, 0xDC00, 'b', 0xDB40, 0xDC7F}, "a?b?"},
                      UnmappedCase{"Hangul1251", 1251, {0xD55C, 0x0410}, "?\xC0"}),
    [](const ::testing::TestParamInfo<UnmappedCase> &info) { return std::string(info.param.name); });

TEST_P(UnmappedCharacter, BecomesTheDefaultCharacter)
{
    BOOL usedDefault = FALSE;
    EXPECT_EQ(FromWide(GetParam().codePage, GetParam().units, nullptr, &usedDefault), GetParam().bytes);
    EXPECT_TRUE(usedDefault);
    // The expected text for another default character is derived from the first; that works
    // because no case holds a real question mark.
    std::string custom = GetParam().bytes;
    for (char &c : custom)
        if (c == '?')
            c = '*';
    EXPECT_EQ(FromWide(GetParam().codePage, GetParam().units, "*"), custom);
}

TEST(CodePage, LoneSurrogatesBecomeTheReplacementInUtf8)
{
    // DC00 before D83D is the wrong order for a pair, so each is replaced alone by U+FFFD, EF BF
    // BD in UTF-8.
    EXPECT_EQ(FromWide(CP_UTF8, {'a', 0xDC00, 0xD83D}), "a\xEF\xBF\xBD\xEF\xBF\xBD");
    const WCHAR letter[] = {'a'};
    BOOL usedDefault;
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, letter, 1, nullptr, 0, nullptr, &usedDefault), 0)
        << "UTF-8 has no default character to report";
}

TEST(CodePage, WindowsLengthConventions)
{
    const char *text = "\xC7\xD1\xB1\xDB";
    EXPECT_EQ(MultiByteToWideChar(949, 0, text, -1, nullptr, 0), 3) << "-1 counts the terminator";
    // Filled with ones so that the zero found at the end must have been written by the call. The
    // array is also the input of the way back: two characters of two bytes and the terminator make
    // 5, so a buffer of 4 is refused.
    WCHAR wide[3] = {1, 1, 1};
    EXPECT_EQ(MultiByteToWideChar(949, 0, text, -1, wide, 3), 3);
    EXPECT_EQ(wide[2], 0);
    WCHAR small[1];
    EXPECT_EQ(MultiByteToWideChar(949, 0, text, -1, small, 1), 0) << "a buffer too small gives 0";
    EXPECT_EQ(MultiByteToWideChar(949, 0, text, 0, nullptr, 0), 0) << "an empty input is an error";

    EXPECT_EQ(WideCharToMultiByte(949, 0, wide, -1, nullptr, 0, nullptr, nullptr), 5);
    char narrow[5];
    EXPECT_EQ(WideCharToMultiByte(949, 0, wide, -1, narrow, 5, nullptr, nullptr), 5);
    EXPECT_STREQ(narrow, text);
    EXPECT_EQ(WideCharToMultiByte(949, 0, wide, -1, narrow, 4, nullptr, nullptr), 0);
    EXPECT_EQ(MultiByteToWideChar(12345, 0, "a", 1, nullptr, 0), 0) << "an unknown code page";
}

struct LeadByteCase {
    UINT codePage;
    std::vector<BYTE> leads;
    std::vector<BYTE> others;
};

TEST(CodePage, LeadBytesOfTheAnsiCodePage)
{
    // For page 932 the leads are 81 to 9F and E0 to FC, so the bytes just outside, 80, A0, DF and
    // FD, are tried as well. UTF-8 has multi-byte characters, but its first bytes do not count as
    // lead bytes here.
    const LeadByteCase cases[] = {
        {949, {0x81, 0xC7, 0xFE}, {0x41, 0x80, 0xFF}},
        {936, {0x81, 0xFE}, {0x7F, 0x80, 0xFF}},
        {950, {0x81, 0xFE}, {0x80, 0xFF}},
        {932, {0x81, 0x9F, 0xE0, 0xFC}, {0x80, 0xA0, 0xDF, 0xFD}},
        {1252, {}, {0x81, 0xC7, 0xFE}},
        {65001, {}, {0xC3, 0xE4, 0xF0}},
    };
    for (const LeadByteCase &c : cases) {
        qdbtest::CodePageScope scope(c.codePage);
        for (BYTE byte : c.leads)
            EXPECT_TRUE(IsDBCSLeadByte(byte)) << c.codePage << " byte " << int(byte);
        for (BYTE byte : c.others)
            EXPECT_FALSE(IsDBCSLeadByte(byte)) << c.codePage << " byte " << int(byte);
    }
    EXPECT_EQ(GetConsoleCP(), 0u);
}

TEST(CodePage, DefaultFollowsTheLocaleCharset)
{
    struct EnvironmentCase {
        const char *lcAll, *lcCtype, *lang;
        UINT expected;
    };
    // The first variable with a non-empty value decides, in the order LC_ALL, LC_CTYPE, LANG:
    // POSIX in LC_ALL hides the EUC-KR of LANG, while empty strings let ja_JP.SJIS through. The
    // charset after the dot counts, in either letter case and without a modifier such as @euro;
    // with none, the result is UTF-8.
    const EnvironmentCase cases[] = {
        {nullptr, nullptr, nullptr, 65001},
        {"C", nullptr, nullptr, 65001},
        {"POSIX", nullptr, "ko_KR.EUC-KR", 65001},
        {nullptr, nullptr, "ko_KR.UTF-8", 65001},
        {nullptr, nullptr, "ko_KR.eucKR", 949},
        {nullptr, "ko_KR.CP949", "en_US.UTF-8", 949},
        {"", "", "ja_JP.SJIS", 932},
        {nullptr, nullptr, "zh_CN.GBK", 936},
        {nullptr, nullptr, "zh_TW.Big5", 950},
        {nullptr, nullptr, "ru_RU.CP1251", 1251},
        {nullptr, nullptr, "de_DE.UTF-8@euro", 65001},
        {"ko_KR.euckr", nullptr, "en_US.UTF-8", 949},
    };
    const UINT before = AfxGetAnsiCodePage();
    // Values are copied into std::string because the pointers from getenv may not survive the
    // setenv calls below.
    std::vector<std::pair<const char *, std::string>> saved;
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char *value = std::getenv(name))
            saved.emplace_back(name, value);
    for (const EnvironmentCase &c : cases) {
        const std::pair<const char *, const char *> variables[] = {{"LC_ALL", c.lcAll},
                                                                   {"LC_CTYPE", c.lcCtype},
                                                                   {"LANG", c.lang}};
        for (const auto &variable : variables) {
            if (variable.second == nullptr)
                unsetenv(variable.first);
            else
                setenv(variable.first, variable.second, 1);
        }
        AfxSetAnsiCodePage(CP_ACP); // back to the environment's default
        EXPECT_EQ(AfxGetAnsiCodePage(), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " " << (c.lang ? c.lang : "-");
    }
    // All three are removed first, so a variable that was not set before the test ends up unset
    // again.
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"})
        unsetenv(name);
    for (const auto &variable : saved)
        setenv(variable.first, variable.second.c_str(), 1);
    AfxSetAnsiCodePage(before);
}

} // namespace
