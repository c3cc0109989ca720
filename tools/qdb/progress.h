#pragma once

#include <chrono>
#include <string>

#include <qdb/qdb.h>

// The progress of the library's whole-file operations, and Ctrl-C.
namespace qdbtool {

// Ctrl-C (SIGINT) while the operation runs only sets a flag, which the
// progress callback reads and answers with a stop: the library then rolls the
// work back through its own stop path. A second Ctrl-C ends the program as
// usual. The handler stays until the object goes.
class StopOnInterrupt {
public:
    StopOnInterrupt();
    ~StopOnInterrupt();
    StopOnInterrupt(const StopOnInterrupt &) = delete;
    StopOnInterrupt &operator=(const StopOnInterrupt &) = delete;

    static bool Requested();
};

// A bar on standard error when it is a terminal (and not quieted): the rows
// done of all, the share, and the table at hand; redrawn at most ten times a
// second, and cleared at the end.
class ProgressBar {
public:
    ProgressBar(const std::string &title, bool bQuiet);
    ~ProgressBar();
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    void Show(const QDBPROGRESS &progress);
    // The callback the library's watched operations take, with this as its
    // context: shows the figures, and answers false once Ctrl-C was pressed.
    static bool Callback(const QDBPROGRESS *pProgress, void *pContext);

private:
    void Draw(const QDBPROGRESS &progress);

    std::string m_title;
    bool m_bShown;
    bool m_bDrawn = false;
    std::chrono::steady_clock::time_point m_last;
};

} // namespace qdbtool
