#include "progress.h"

#include <algorithm>
#include <csignal>
#include <cstdio>

#include <sys/ioctl.h>
#include <unistd.h>

#include "encoding.h"
#include "terminal.h"

namespace qdbtool {

namespace {

volatile std::sig_atomic_t g_stopRequested = 0;
struct sigaction g_previous {};

void RequestStop(int) { g_stopRequested = 1; }

int TerminalColumns()
{
    winsize size{};
    return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void WriteToStderr(const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace

StopOnInterrupt::StopOnInterrupt()
{
    g_stopRequested = 0;
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    // The first Ctrl-C asks for the stop; the handler then reverts, so a second ends the program.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, &g_previous);
}

StopOnInterrupt::~StopOnInterrupt() { sigaction(SIGINT, &g_previous, nullptr); }

bool StopOnInterrupt::Requested() { return g_stopRequested != 0; }

ProgressBar::ProgressBar(const std::string &title, bool bQuiet)
    : m_title(title), m_bShown(!bQuiet && isatty(STDERR_FILENO) == 1)
{
}

ProgressBar::~ProgressBar()
{
    if (m_bDrawn)
        WriteToStderr("\r\x1b[K");
}

bool ProgressBar::Callback(const QDBPROGRESS *pProgress, void *pContext)
{
    static_cast<ProgressBar *>(pContext)->Show(*pProgress);
    return !StopOnInterrupt::Requested();
}

void ProgressBar::Show(const QDBPROGRESS &progress)
{
    if (!m_bShown)
        return;
    const auto now = std::chrono::steady_clock::now();
    const bool last = progress.nDone >= progress.nTotal;
    if (m_bDrawn && !last && now - m_last < std::chrono::milliseconds(100))
        return;
    m_last = now;
    Draw(progress);
}

void ProgressBar::Draw(const QDBPROGRESS &progress)
{
    const double share = progress.nTotal > 0 ? static_cast<double>(progress.nDone) / progress.nTotal : 1.0;
    const int percent = static_cast<int>(share * 100);
    char figures[96];
    std::snprintf(figures, sizeof figures, " %3d%% %lld/%lld rows", percent, static_cast<long long>(progress.nDone),
                  static_cast<long long>(progress.nTotal));
    // The callback must not call back into the library, its conversions
    // included: the table's name shows when it needs none.
    std::string table;
    const std::string_view name = progress.pszTable != nullptr ? progress.pszTable : "";
    if (!name.empty() && (TerminalCodePage() == ApplicationCodePage() || IsAscii(name)))
        AppendVisible(table, " " + std::string(name));

    // The bar takes what the title and the figures leave of the line, 10 to 40 columns.
    const int columns = TerminalColumns();
    const int fixed = DisplayWidth(m_title) + 3 + static_cast<int>(std::string(figures).size());
    const int width = std::max(10, std::min(40, columns - fixed - 1));
    const int filled = static_cast<int>(share * width);
    std::string line = "\r" + m_title + " [";
    for (int i = 0; i < width; ++i)
        line += i < filled ? (TerminalDrawsBoxes() ? "█" : "#") : " ";
    line += "]";
    line += figures;
    // The table's name where the line has room for it.
    if (DisplayWidth(table) <= columns - fixed - width - 1)
        line += table;
    line += "\x1b[K";
    WriteToStderr(line);
    m_bDrawn = true;
}

} // namespace qdbtool
