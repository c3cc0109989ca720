/*
 * Gives tests a temporary folder, captured message boxes, grid contents as text, code page
 * conversion and settings. The message box handler is a static function that reaches its object
 * through g_recorder; recorders nest and must go in the reverse order of their construction, each
 * restoring the handler and recorder before it.
 */
#include "support/test_support.h"

#include <iconv.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace qdbtest {

namespace {
MessageBoxRecorder *g_recorder = nullptr;
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qdb-test-XXXXXX").string();
    // mkdtemp replaces the X characters in this buffer, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing from the destructor.
    std::filesystem::remove_all(m_path, ignored);
}

MessageBoxRecorder::MessageBoxRecorder(int answer)
    : m_answer(answer), m_previous(AfxSetMessageBoxHandler(&MessageBoxRecorder::Record)), m_outer(g_recorder)
{
    g_recorder = this;
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    g_recorder = m_outer;
    AfxSetMessageBoxHandler(m_previous);
}

int MessageBoxRecorder::Record(const char *text, UINT style, UINT resourceId)
{
    g_recorder->m_boxes.push_back({text ? text : "", style, resourceId});
    // Only the innermost recorder notes the box and answers it.
    return g_recorder->m_answer;
}

Rows GridTexts(const CGridCtrl &grid)
{
    Rows rows(static_cast<size_t>(grid.GetRows()));
    for (int row = 0; row < grid.GetRows(); ++row)
        for (int col = 0; col < grid.GetColumnCount(); ++col)
            rows[static_cast<size_t>(row)].push_back(grid.GetTextMatrix(row, col).str());
    return rows;
}

std::string InCodePage(const std::string &utf8, UINT codePage)
{
    if (codePage == CP_UTF8)
        return utf8;
    iconv_t cd = iconv_open(codePage == 949 ? "CP949" : "", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv cannot convert to the code page");
    std::string out(utf8.size() * 2 + 4, '\0');
    char *in = const_cast<char *>(utf8.data());
    size_t inLeft = utf8.size();
    char *outPtr = out.data();
    size_t outLeft = out.size();
    const size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    // Closed before the result is checked, so the throw below does not leak the descriptor.
    iconv_close(cd);
    if (done == static_cast<size_t>(-1))
        throw std::runtime_error("text not convertible");
    // iconv lowers outLeft by the bytes written: a three-byte Hangul syllable starts with 10 bytes
    // of room, leaves 8 and so yields 2.
    out.resize(out.size() - outLeft);
    return out;
}

bool ServersRequired()
{
    const char *value = std::getenv("QDB_REQUIRE_SERVERS");
    // Unset, or set to anything but "1", means not required.
    return value && std::string(value) == "1";
}

std::string FixturesDir() { return QDB_FIXTURES_DIR; }

} // namespace qdbtest
