#include "support/test_support.h"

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
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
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
    return g_recorder->m_answer;
}

bool ServersRequired()
{
    const char *value = std::getenv("QDB_REQUIRE_SERVERS");
    return value && std::string(value) == "1";
}

std::string FixturesDir() { return QDB_FIXTURES_DIR; }

} // namespace qdbtest
