/*
 * Checks how CQDBException turns a code into text, hands it out through a caller's buffer and
 * shows it in a message box. The text is settled when GetErrorMessage runs, not at construction: a
 * code with a table row gets the row's text, -1 keeps the constructor's message, and the other
 * codes tried here yield FALSE. ReportError builds on that call, so its tests record the box and
 * compare text, style and resource id. Recorder and code page objects are created before the calls
 * they affect and stay in scope until the test ends.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include <qdb/qdb.h>

#include "support/test_support.h"

namespace {

struct MessageRow {
    unsigned int code;
    const char *message;
};

// The texts are compared character for character, so a row must match the library's spelling
// exactly. Codes run from 0 to 26 and then jump to 100 and 101; the gap supplies some of the
// unknown codes tested further down.
const MessageRow kTable[] = {
    {0, "Succeeded."},
    {1, "Query error. (or missing database)"},
    {2, "Internal error."},
    {3, "Access permission denied."},
    {4, "Callback routine requested an abort."},
    {5, "The database file is locked."},
    {6, "A table in the database is locked."},
    {7, "Memory allocation failed."},
    {8, "Attempt to write a readonly database."},
    {9, "Operation terminated."},
    {10, "Some kind of disk I/O error occurred."},
    {11, "The database disk image is malformed."},
    {12, "Table(or record) not found."},
    {13, "Insertion failed because database is full."},
    {14, "Unable to open the database file."},
    {15, "Database lock protocol error."},
    {16, "Database is empty."},
    {17, "The database schema changed."},
    {18, "Too much data for one row."},
    {19, "Abort due to contraint violation."},
    {20, "Data type mismatch."},
    {21, "Library used incorrectly."},
    {22, "Uses OS features not supported on host."},
    {23, "Authorization denied."},
    {24, "Auxiliary database format error."},
    {25, "Parameter bind out of range."},
    {26, "File opened that is not a database file."},
    {100, "Fetch Done. (Another row ready)"},
    {101, "Fetch Done. (Finished executing)"},
};

class MessageTable : public ::testing::TestWithParam<MessageRow> {};

TEST_P(MessageTable, TableTextReplacesTheMessage)
{
    // The raiser's message differs from every row, so finding the row's text afterwards proves a
    // replacement and not a message that was merely kept.
    CQDBException e(GetParam().code, "a message of the raiser", TRUE);
    char buffer[256];
    // Starts away from zero so that the later check for 0 shows that the call wrote to it.
    UINT help = 77;
    ASSERT_TRUE(e.GetErrorMessage(buffer, sizeof buffer, &help));
    EXPECT_STREQ(buffer, GetParam().message);
    EXPECT_EQ(help, 0u);
    // The member changes along with the buffer: code that reads m_strErrorMessage after this call
    // no longer finds the raiser's message.
    EXPECT_STREQ(e.m_strErrorMessage, GetParam().message);
    EXPECT_EQ(e.GetLastErrorCode(), static_cast<int>(GetParam().code));
}

INSTANTIATE_TEST_SUITE_P(EveryRow, MessageTable, ::testing::ValuesIn(kTable));

class UnknownCode : public ::testing::TestWithParam<unsigned int> {};

TEST_P(UnknownCode, ReturnsFalseWithoutTouchingTheBuffer)
{
    CQDBException e(GetParam(), "kept?", TRUE);
    char buffer[16];
    // Fills all 16 bytes and leaves no terminator, which is why the comparison below builds a
    // string of explicit length instead of using EXPECT_STREQ.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_FALSE(e.GetErrorMessage(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'x'));
    // Although the call fails and leaves the buffer alone, it does replace the stored message, so
    // "kept?" is gone.
    EXPECT_STREQ(e.m_strErrorMessage, "Unknown error occured.");
}

// Codes between the table's rows and around it, an extended result code
// (19 | 1 << 8) and a code below -1.
INSTANTIATE_TEST_SUITE_P(OutsideTheTable, UnknownCode,
                         ::testing::Values(27u, 50u, 99u, 102u, 275u, static_cast<unsigned int>(-2)));

TEST(QDBException, OwnCodeKeepsItsMessage)
{
    // The constructor takes an unsigned code, so -1 goes in as the largest unsigned value and
    // reads back as -1 through the int getter. It has no table row, yet the call succeeds with the
    // given message.
    CQDBException e(static_cast<unsigned int>(-1), "DB Handle not found.", TRUE);
    char buffer[64];
    ASSERT_TRUE(e.GetErrorMessage(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "DB Handle not found.");
    EXPECT_EQ(e.GetLastErrorCode(), -1);

    CQDBException empty(static_cast<unsigned int>(-1), nullptr, TRUE);
    // Overwrites the earlier text, so an empty result can only come from a terminator written by
    // this call.
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_TRUE(empty.GetErrorMessage(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
}

TEST(QDBException, ZeroSizedBufferIsRefused)
{
    // Code 5 has a table text, so the refusal is due to the size alone: zero bytes leave no room
    // even for a terminator.
    CQDBException e(5, nullptr, TRUE);
    char byte = 'x';
    EXPECT_FALSE(e.GetErrorMessage(&byte, 0));
    EXPECT_EQ(byte, 'x');
}

TEST(QDBException, ConstructionAndCopy)
{
    CQDBException fresh;
    EXPECT_EQ(fresh.GetLastErrorCode(), 0);
    // Code 0 has the row "Succeeded.", but the message is still empty because nothing has asked
    // for the text yet.
    EXPECT_TRUE(fresh.m_strErrorMessage.IsEmpty());
    EXPECT_TRUE(fresh.m_bAutoDelete);

    CQDBException kept(19, "custom", FALSE);
    EXPECT_FALSE(kept.m_bAutoDelete);
    CQDBException copy(kept);
    // The copy takes over code and message but not the flag: it is TRUE here although the source
    // has FALSE. The message is still "custom", not the text for 19, since GetErrorMessage was not
    // called on either object.
    EXPECT_TRUE(copy.m_bAutoDelete);
    EXPECT_EQ(copy.GetLastErrorCode(), 19);
    EXPECT_STREQ(copy.m_strErrorMessage, "custom");
}

TEST(QDBException, ThrownByPointerAndReleasedWithDelete)
{
    try {
        throw new CQDBException(9, nullptr, TRUE);
    } catch (CException *e) {
        // The handler catches the base pointer, as general MFC-style code does, and the cast then
        // confirms the dynamic type.
        auto *qdb = dynamic_cast<CQDBException *>(e);
        ASSERT_NE(qdb, nullptr);
        EXPECT_EQ(qdb->GetLastErrorCode(), 9);
        e->Delete(); // freed here; the sanitizer build reports a leak otherwise
    }
}

// A cut never leaves half of a character of the ANSI code page behind.
struct CutCase {
    UINT codePage;
    const char *message;
    // Counts the terminator, so the text gets at most bufferSize - 1 bytes. It must stay within
    // the test's 32-byte buffer, because the length of the untouched tail is an unsigned
    // subtraction that would wrap.
    UINT bufferSize;
    const char *expected;
};

// Under 949, size 4 leaves three bytes, "AB" and the lead byte C7; that half is dropped and "AB"
// remains, while size 5 also fits D1. For "A", 8C 63, 8C 63 with size 5, the fourth byte is a lead
// byte again, so the result ends after the first pair. Under 65001, size 4 would hold only two of
// a character's three bytes, which leaves "a".
class MessageCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(MessageCut, KeepsWholeCharactersAndTheTerminator)
{
    qdbtest::CodePageScope codePage(GetParam().codePage);
    // Code -1 keeps the message as given; a code with a table row would replace the multibyte text
    // under test.
    CQDBException e(static_cast<unsigned int>(-1), GetParam().message, TRUE);
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_TRUE(e.GetErrorMessage(buffer, GetParam().bufferSize));
    EXPECT_STREQ(buffer, GetParam().expected);
    // The bytes from bufferSize on must still be the fill; with size 5 that is the last 27 of 32.
    EXPECT_EQ(std::string(buffer + GetParam().bufferSize, sizeof buffer - GetParam().bufferSize),
              std::string(sizeof buffer - GetParam().bufferSize, 'x'))
        << "written beyond the buffer size";
}

// In 949, "AB" then 한 (C7 D1), 글 (B1 DB), "C"; 똠 (8C 63) has an ASCII trail byte.
INSTANTIATE_TEST_SUITE_P(CodePages, MessageCut,
                         ::testing::Values(CutCase{949,
                                                   "AB\xC7\xD1\xB1\xDB"
                                                   "C",
                                                   1, ""},
                                           CutCase{949,
                                                   "AB\xC7\xD1\xB1\xDB"
                                                   "C",
                                                   3, "AB"},
                                           CutCase{949,
                                                   "AB\xC7\xD1\xB1\xDB"
                                                   "C",
                                                   4, "AB"},
                                           CutCase{949,
                                                   "AB\xC7\xD1\xB1\xDB"
                                                   "C",
                                                   5, "AB\xC7\xD1"},
                                           CutCase{949,
                                                   "AB\xC7\xD1\xB1\xDB"
                                                   "C",
                                                   6, "AB\xC7\xD1"},
                                           CutCase{949,
                                                   "AB\xC7\xD1\xB1\xDB"
                                                   "C",
                                                   8,
                                                   "AB\xC7\xD1\xB1\xDB"
                                                   "C"},
                                           CutCase{949, "A\x8C\x63\x8C\x63", 5, "A\x8C\x63"},
                                           CutCase{1252,
                                                   "\x80\xE9"
                                                   "ab",
                                                   3, "\x80\xE9"},
                                           CutCase{65001,
                                                   "a\xED\x95\x9C"
                                                   "b",
                                                   4, "a"},
                                           CutCase{65001,
                                                   "a\xED\x95\x9C"
                                                   "b",
                                                   5, "a\xED\x95\x9C"}));

TEST(QDBException, TableTextIsCutToo)
{
    CQDBException e(5, nullptr, TRUE);
    char buffer[4];
    ASSERT_TRUE(e.GetErrorMessage(buffer, sizeof buffer));
    // Three characters of "The database file is locked." and the terminator fill the four bytes.
    EXPECT_STREQ(buffer, "The");
}

TEST(QDBException, ReportErrorShowsTheMessage)
{
    // The recorder answers with IDCANCEL instead of its default IDOK, so the result below shows
    // that ReportError passes the box's answer on.
    qdbtest::MessageBoxRecorder boxes(IDCANCEL);
    CQDBException e(19, "custom", TRUE);
    EXPECT_EQ(e.ReportError(MB_ICONEXCLAMATION, 1234), IDCANCEL);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Abort due to contraint violation.");
    EXPECT_EQ(boxes.boxes()[0].style, MB_ICONEXCLAMATION);
    // The 1234 passed as the prompt id does not show up here, because a text was found.
    EXPECT_EQ(boxes.boxes()[0].resourceId, 0u);

    boxes.clear();
    // An empty message under -1 still counts as a text: the box appears empty and the stock prompt
    // is not used.
    CQDBException empty(static_cast<unsigned int>(-1), nullptr, TRUE);
    empty.ReportError();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "");
}

TEST(QDBException, ReportErrorFallsBackToTheStockPrompt)
{
    qdbtest::MessageBoxRecorder boxes;
    // Code 50 has no row, so GetErrorMessage returns FALSE. The box then carries the stock
    // resource id, not the 4321 passed by the caller.
    CQDBException e(50, nullptr, TRUE);
    EXPECT_EQ(e.ReportError(MB_ICONSTOP, 4321), IDOK);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].resourceId, AFX_IDP_NO_ERROR_AVAILABLE);
    EXPECT_EQ(boxes.boxes()[0].style, MB_ICONSTOP);
    EXPECT_EQ(boxes.boxes()[0].text, "No error message is available.");
}

// ReportError asks for the text through the virtual slot.
class CustomException : public CQDBException {
public:
    BOOL GetErrorMessage(char *lpszError, UINT nMaxError, UINT *pnHelpContext) override
    {
        // The help pointer is optional; several tests above call with only a buffer and a size.
        if (pnHelpContext)
            *pnHelpContext = 0;
        std::strncpy(lpszError, "from the subclass", nMaxError);
        return TRUE;
    }
};

TEST(QDBException, ReportErrorHonoursAnOverride)
{
    qdbtest::MessageBoxRecorder boxes;
    // Default construction gives code 0, whose row reads "Succeeded.", so the recorded text can
    // only have come from the override.
    CustomException e;
    e.ReportError();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "from the subclass");
}

} // namespace
