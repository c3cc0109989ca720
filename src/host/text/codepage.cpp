/*
 * Holds the process-wide ANSI code page, taken from the locale unless set explicitly, and tells
 * the page cache when it is set.
 */
#include "qdb/host/codepage.h"

#include <atomic>

#include "code_pages.h"

namespace {

// 0 until first asked or set: the environment is read once, on first use.
std::atomic<UINT> g_ansiCodePage{0};

} // namespace

void AfxSetAnsiCodePage(UINT codePage)
{
    g_ansiCodePage.store(codePage == CP_ACP ? qdb_host::CodePageOfEnvironment() : codePage);
    qdb_host::NoteAnsiCodePageSet();
}

UINT AfxGetAnsiCodePage()
{
    UINT codePage = g_ansiCodePage.load(std::memory_order_relaxed);
    if (codePage == 0) {
        UINT unset = 0;
        // Writes only while the value is still 0, so a page set meanwhile by another thread is
        // kept; the reload returns whichever value won.
        g_ansiCodePage.compare_exchange_strong(unset, qdb_host::CodePageOfEnvironment());
        codePage = g_ansiCodePage.load();
    }
    return codePage;
}

UINT GetConsoleCP() { return 0; }

BOOL IsDBCSLeadByte(BYTE testChar) { return qdb_host::IsLeadByte(AfxGetAnsiCodePage(), testChar) ? TRUE : FALSE; }
