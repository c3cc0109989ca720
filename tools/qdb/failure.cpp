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

// The first failure the diagnostics handler was told since then, as the
// library gave it: the handler must not call back into the library, so the
// texts are converted only when they are taken.
struct Diagnostic {
    bool bTold = false;
    std::string state;
    std::string message;
};
Diagnostic g_first;

void RecordDiagnostic(const QDBDIAGNOSTIC *pDiagnostic)
{
    if (pDiagnostic->eKind == QDBDIAG_STATEMENT || g_first.bTold)
        return;
    try {
        g_first.state = pDiagnostic->pszState;
        g_first.message = pDiagnostic->pszMessage;
        g_first.bTold = true;
    } catch (...) {
        // Nothing leaves a handler; a diagnostic that cannot be kept is lost.
    }
}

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

void ListenToLibrary()
{
    AfxSetMessageBoxHandler(RecordBox);
    QDBSetDiagnosticsHandler(RecordDiagnostic);
}

std::string TakeLibraryWords()
{
    std::string line;
    if (g_first.bTold) {
        // The engine's message is UTF-8 that may quote the SQL's own bytes; a driver's is its own.
        line = OneLine(NameForTerminal(g_first.message));
        if (!g_first.state.empty())
            line = "state " + g_first.state + ": " + line;
    } else {
        for (const std::string &box : g_boxes)
            Join(line, OneLine(box));
    }
    ForgetLibraryWords();
    return line;
}

void ForgetLibraryWords()
{
    g_boxes.clear();
    g_first = Diagnostic();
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
    } else if (auto *qdb = dynamic_cast<CQDBException *>(e); qdb && !qdb->GetErrorDetail().IsEmpty()) {
        // The engine's own words (or the library's reason), rather than the table's text for the code.
        words =
            NameForTerminal(qdb->GetErrorDetail().str()) + " (code " + std::to_string(qdb->GetLastErrorCode()) + ")";
    } else {
        char message[1024] = "";
        e->GetErrorMessage(message, sizeof message);
        words = ForTerminal(message);
        if (qdb)
            words += " (code " + std::to_string(qdb->GetLastErrorCode()) + ")";
    }
    e->Delete();
    // The raise was told to the diagnostics handler too: it is said now.
    ForgetLibraryWords();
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
