// The library's own ANSI <-> UTF-8 path must give exactly what going through
// UTF-16 with the Windows conversions gives, for valid and broken text alike.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/text_convert.h"
#include "support/test_support.h"
#include "support/through_utf16.h"

namespace {

using qdbtest::ThroughUtf16;

// Every ASCII byte, which the double-byte pages pass through without iconv.
std::string AllAsciiBytes()
{
    std::string bytes;
    for (int byte = 0; byte < 0x80; ++byte)
        bytes += static_cast<char>(byte);
    return bytes;
}

// Valid and broken texts in several encodings; each is tried as ANSI text and
// as UTF-8. Some start with ASCII longer than one eight-byte step and end in
// something else, for the paths that pass ASCII or valid UTF-8 unchanged.
const std::vector<std::string> kCorpus = {
    "",
    "plain ASCII, long enough for the eight-byte scan",
    "short",
    AllAsciiBytes(),
    "yen \\ and tilde ~",
    "ASCII for sixteen bytes ÇÑ±Û",
    "ASCII for sixteen bytes í",
    "ASCII for sixteen bytes ÿ",
    "12345678ä¸",
    "\xC7\xD1\xB1\xDB",         // 한글 in 949
    "\x8C\x63\x81\x41\x81\x61", // 똠 and characters whose trail bytes are letters
    "\xC7",                     // a lone lead byte
    "\xC7'",                    // a lead byte before a quote
    "\x80\x81\x8D\xFF",         // 1252 euro and undefined bytes
    "\xED\x95\x9C\xEA\xB8\x80", // 한글 in UTF-8
    "\xF0\x9F\x98\x80 smile",   // a character beyond the BMP
    "\xE4\xB8",                 // a cut UTF-8 sequence
    "\xED\xA0\xBD\xED\xB8\x80", // a surrogate pair encoded as two 3-byte sequences
    "\xC0\xAF\xF5\xFE",         // bytes UTF-8 never uses
    std::string("a\0b", 3),
    "\xE2\x82\xAC",     // € in UTF-8
    "\xF3\xA0\x81\x81", // a tag character (U+E0041), which iconv passes over in silence
};

class TextConvert : public ::testing::TestWithParam<UINT> {};

INSTANTIATE_TEST_SUITE_P(CodePages, TextConvert, ::testing::Values(65001u, 949u, 932u, 936u, 950u, 1252u, 1251u),
                         [](const ::testing::TestParamInfo<UINT> &info) { return std::to_string(info.param); });

TEST_P(TextConvert, AnsiToUtf8MatchesTheUtf16Route)
{
    qdbtest::CodePageScope scope(GetParam());
    std::string out = "stale";
    for (const std::string &text : kCorpus) {
        ASSERT_TRUE(qdb_host::AnsiToUtf8(text.data(), text.size(), out));
        EXPECT_EQ(out, ThroughUtf16(GetParam(), CP_UTF8, text)) << ::testing::PrintToString(text);
        std::string buffer = "stale";
        std::string_view view;
        ASSERT_TRUE(qdb_host::AnsiToUtf8(text.data(), text.size(), buffer, view));
        EXPECT_EQ(view, out) << "the viewing form gives the same";
        EXPECT_EQ(out.empty(), text.empty()) << "never empty for a non-empty text";
    }
}

TEST_P(TextConvert, Utf8ToAnsiMatchesTheUtf16Route)
{
    qdbtest::CodePageScope scope(GetParam());
    std::string out = "stale";
    for (const std::string &text : kCorpus) {
        ASSERT_TRUE(qdb_host::Utf8ToAnsi(text.data(), text.size(), out));
        EXPECT_EQ(out, ThroughUtf16(CP_UTF8, GetParam(), text)) << ::testing::PrintToString(text);
        EXPECT_EQ(qdb_host::Utf8ToAnsi(text.data(), text.size()), out) << "the returning form gives the same";
        EXPECT_EQ(out.empty(), text.empty()) << "never empty for a non-empty text";
    }
}

TEST(TextConvert, Utf8CodePageCopiesValidTextAndReplacesBrokenBytes)
{
    qdbtest::CodePageScope scope(CP_UTF8);
    const struct {
        std::string in, out;
    } cases[] = {
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xED\x95\x9C", "\xED\x95\x9C"},
        {"\xC3", "\xEF\xBF\xBD"},
        {"a\xE4\xB8z", "a\xEF\xBF\xBDz"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(qdb_host::AnsiToUtf8(c.in.c_str()), c.out);
        EXPECT_EQ(qdb_host::Utf8ToAnsi(c.in.c_str()), c.out);
    }
}

TEST(TextConvert, KoreanRoundTrip)
{
    qdbtest::CodePageScope scope(949);
    const std::string ansi = "name \xC7\xD1\xB1\xDB \x8C\x63";
    const std::string utf8 = qdb_host::AnsiToUtf8(ansi.c_str());
    EXPECT_EQ(utf8, "name \xED\x95\x9C\xEA\xB8\x80 \xEB\x98\xA0");
    EXPECT_EQ(qdb_host::Utf8ToAnsi(utf8.c_str()), ansi);
    EXPECT_EQ(qdb_host::Utf8ToAnsi("\xF0\x9F\x98\x80!"), "?!") << "a character 949 lacks is one default character";
}

TEST(TextConvert, UnknownCodePageFails)
{
    qdbtest::CodePageScope scope(12345);
    std::string out = "stale";
    EXPECT_FALSE(qdb_host::AnsiToUtf8("a", 1, out));
    std::string_view view;
    EXPECT_FALSE(qdb_host::AnsiToUtf8("a", 1, out, view));
    EXPECT_TRUE(view.empty());
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(qdb_host::Utf8ToAnsi("a", 1, out));
    EXPECT_EQ(qdb_host::Utf8ToAnsi("a", 1), "");
}

} // namespace
