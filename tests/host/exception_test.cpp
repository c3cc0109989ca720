/*
 * Builds framework exceptions and checks who frees them, what message they give and what message
 * box they lead to. The message is read directly with GetErrorMessage and also through
 * ReportError, whose boxes a recorder answers and keeps with text, style and resource id. The
 * tests share no state: each makes its own exceptions and its own recorder or code page scope.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

// Counts its own destruction, so a test can see whether Delete freed it.
class CountedException : public CException {
public:
    CountedException(BOOL bAutoDelete, int &destroyed) : CException(bAutoDelete), m_destroyed(destroyed) {}
    ~CountedException() override { ++m_destroyed; }

private:
    // A reference to the test's own counter, which can still be read after the exception is freed
    // and so must outlive it.
    int &m_destroyed;
};

TEST(Exception, DeleteFreesOnlyAutoDeletingExceptions)
{
    int destroyed = 0;
    try {
        throw new CountedException(TRUE, destroyed);
    } catch (CException *e) {
        e->Delete();
    }
    EXPECT_EQ(destroyed, 1);

    // Its destructor still runs when the test ends and raises the counter once more; destroyed is
    // declared earlier and is therefore still alive then.
    CountedException kept(FALSE, destroyed);
    kept.Delete(); // must not free an object that lives on the stack
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(kept.m_bAutoDelete);
}

TEST(Exception, ReportErrorWithoutMessageShowsTheFrameworkPrompt)
{
    // IDCANCEL is the recorded user's answer, so the checks below show that ReportError hands back
    // the box's result.
    qdbtest::MessageBoxRecorder boxes(IDCANCEL);
    CException plain;
    // Both outputs start with other values, to show that a call returning FALSE still empties the
    // text and zeroes the help number.
    char text[8] = "x";
    UINT help = 99;
    EXPECT_FALSE(plain.GetErrorMessage(text, sizeof text, &help));
    EXPECT_STREQ(text, "");
    EXPECT_EQ(help, 0u);

    // With no message of its own, the exception falls back on a prompt: the framework's default
    // here, the one the caller names in the next call.
    EXPECT_EQ(plain.ReportError(MB_ICONEXCLAMATION), IDCANCEL);
    EXPECT_EQ(plain.ReportError(MB_OK, 0xF100), IDCANCEL);
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].text, "No error message is available.");
    EXPECT_EQ(boxes.boxes()[0].style, MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes.boxes()[0].resourceId, AFX_IDP_NO_ERROR_AVAILABLE);
    EXPECT_EQ(boxes.boxes()[1].resourceId, 0xF100u) << "the caller's fallback prompt";
}

TEST(Exception, ReportErrorShowsTheMessageCutToTheBuffer)
{
    qdbtest::MessageBoxRecorder boxes;
    CArchiveException archive(CArchiveException::endOfFile);
    archive.ReportError(MB_ICONSTOP);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].style, MB_ICONSTOP);
    // No resource id: the text came from the exception and not from a fallback prompt.
    EXPECT_EQ(boxes.boxes()[0].resourceId, 0u);

    char text[256];
    ASSERT_TRUE(archive.GetErrorMessage(text, sizeof text));
    EXPECT_EQ(boxes.boxes()[0].text, text);
    // Six bytes hold five characters and the closing null. A message cut to fit still counts as
    // success.
    char small[6];
    EXPECT_TRUE(archive.GetErrorMessage(small, sizeof small));
    EXPECT_EQ(std::string(small), std::string(text).substr(0, 5));
}

// A DAO description names the table in the ANSI code page; a short buffer
// takes whole characters only, as the embedded error type's messages do.
TEST(Exception, DaoMessageCutKeepsDoubleByteCharactersWhole)
{
    qdbtest::CodePageScope korean(949);
    const std::string name = qdbtest::InCodePage("a한글", 949); // a C7D1 B1DB
    CDaoException e(DAOERR_OBJECT_NOT_FOUND, name.c_str());

    // Four bytes are an exact fit for a, C7, D1 and the null; the second Korean character is
    // dropped whole.
    char text[4];
    UINT help = 99;
    ASSERT_TRUE(e.GetErrorMessage(text, sizeof text, &help));
    EXPECT_EQ(std::string(text), name.substr(0, 3)) << "a and one whole character";
    EXPECT_EQ(help, 0u);
    // After the null two bytes are left, enough for a and C7, but C7 is only half a character.
    char cut[3];
    ASSERT_TRUE(e.GetErrorMessage(cut, sizeof cut));
    EXPECT_EQ(std::string(cut), "a") << "the lead byte of 한 alone is never copied";
    // With size 0 there is no room even for the null, so the call fails.
    EXPECT_FALSE(e.GetErrorMessage(cut, 0));
}

} // namespace
