#pragma once

#include <string>
#include <vector>

#include <qdb/qdb.h>

namespace qdbtest {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return m_path; }
    // The path of a file in the folder.
    std::string file(const std::string &name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Records every message box while it lives and answers each with `answer`.
class MessageBoxRecorder {
public:
    struct Box {
        std::string text;
        UINT style;
        UINT resourceId;
    };

    explicit MessageBoxRecorder(int answer = IDOK);
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder &) = delete;
    MessageBoxRecorder &operator=(const MessageBoxRecorder &) = delete;

    const std::vector<Box> &boxes() const { return m_boxes; }
    void clear() { m_boxes.clear(); }

private:
    static int Record(const char *text, UINT style, UINT resourceId);

    std::vector<Box> m_boxes;
    int m_answer;
    AFX_MESSAGEBOX_HANDLER m_previous;
    MessageBoxRecorder *m_outer;
};

// Sets the ANSI code page while it lives.
class CodePageScope {
public:
    explicit CodePageScope(UINT codePage) : m_previous(AfxGetAnsiCodePage()) { AfxSetAnsiCodePage(codePage); }
    ~CodePageScope() { AfxSetAnsiCodePage(m_previous); }
    CodePageScope(const CodePageScope &) = delete;
    CodePageScope &operator=(const CodePageScope &) = delete;

private:
    UINT m_previous;
};

// Texts row by row, as read from a grid, a matrix or a table.
using Rows = std::vector<std::vector<std::string>>;

// The texts of a grid, row by row.
Rows GridTexts(const CGridCtrl &grid);

// The UTF-8 text in code page 949 or 65001, through iconv (independently of the library).
std::string InCodePage(const std::string &utf8, UINT codePage);

// Whether tests that need a server or a fixture must fail instead of skipping.
bool ServersRequired();

// The shared fixtures folder (its jet/ subfolder holds the Jet files).
std::string FixturesDir();

} // namespace qdbtest

// Skips the test with a message naming what is missing, or fails it when
// QDB_REQUIRE_SERVERS=1.
#define QDB_SKIP_OR_FAIL(message)                                                                                      \
    do {                                                                                                               \
        if (::qdbtest::ServersRequired())                                                                              \
            FAIL() << (message);                                                                                       \
        else                                                                                                           \
            GTEST_SKIP() << (message);                                                                                 \
    } while (0)
