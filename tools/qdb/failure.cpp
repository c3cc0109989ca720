#include "failure.h"

#include <string>
#include <vector>

#include <qdb/qdb.h>

#include "encoding.h"
#include "terminal.h"

namespace qdbtool {

namespace {

// What the library showed in message boxes since the last TakeLibraryWords,
// in the terminal's encoding.
std::vector<std::string> g_boxes;

int RecordBox(const char *text, UINT, UINT)
{
    try {
        g_boxes.push_back(ForTerminal(text != nullptr ? text : ""));
    } catch (...) {
        // A handler must not throw; a box that cannot be kept is lost.
    }
    return IDOK;
}

void Join(std::string &line, const std::string &part)
{
    if (part.empty() || line.find(part) != std::string::npos)
        return;
    if (!line.empty())
        line += "; ";
    line += part;
}

} // namespace

void ListenToLibrary() { AfxSetMessageBoxHandler(RecordBox); }

std::string TakeLibraryWords()
{
    std::string line;
    for (const std::string &box : g_boxes)
        Join(line, OneLine(box));
    g_boxes.clear();
    return line;
}

void FailWithLibraryWords(const std::string &what)
{
    const std::string words = TakeLibraryWords();
    throw WorkFailure(words.empty() ? what : what + ": " + words);
}

std::string WordsOf(CException *e)
{
    std::string words;
    if (auto *dao = dynamic_cast<CDaoException *>(e)) {
        words = ForTerminal(dao->m_pErrorInfo->m_strDescription.GetString()) + " (DAO error " +
                std::to_string(dao->m_pErrorInfo->m_lErrorCode) + ")";
    } else {
        char message[1024] = "";
        e->GetErrorMessage(message, sizeof message);
        words = ForTerminal(message);
        if (auto *qdb = dynamic_cast<CQDBException *>(e))
            words += " (code " + std::to_string(qdb->GetLastErrorCode()) + ")";
    }
    e->Delete();
    return OneLine(words);
}

std::string OneLine(const std::string &text)
{
    std::string blanked = text;
    for (char &c : blanked)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    std::string line;
    AppendVisible(line, blanked);
    const size_t end = line.find_last_not_of(' ');
    line.erase(end == std::string::npos ? 0 : end + 1);
    return line;
}

} // namespace qdbtool
