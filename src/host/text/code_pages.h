#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "host/text_convert.h"
#include "qdb/host/types.h"

// The code pages the platform layer converts, and how (internal).
namespace qdb_host {

enum class PageKind { Utf8, SingleByte, DoubleByte };

struct CodePage {
    UINT id;
    PageKind kind;
    const char *iconvName;
};

// The page for a code-page number; CP_ACP, CP_OEMCP and CP_THREAD_ACP mean
// the ANSI code page. nullptr when the page is not supported.
const CodePage *FindCodePage(UINT codePage);

// The page of the ANSI code page (nullptr when it is not supported), found
// once per setting of it. Inline: every text a cursor reads or a statement
// binds asks for it.
inline const CodePage *AnsiPage();

// The code page of a locale charset name ("UTF-8", "EUC-KR", "ISO-8859-1"...):
// 65001 for UTF-8 and for names it does not know.
UINT CodePageOfCharset(const char *charset);

// The ANSI code page the environment's locale implies (LC_ALL, LC_CTYPE, LANG).
UINT CodePageOfEnvironment();

// Called by AfxSetAnsiCodePage once the new page is in place: what was found
// for the old one (FindCodePage's answer, AnsiCodePageGeneration) changes.
void NoteAnsiCodePageSet();

bool IsLeadByte(UINT codePage, BYTE byte);

// Behind AnsiPage: g_ansiPage (host/text_convert.h).
// Finds the page for the current setting and records it in g_ansiPage.
const CodePage *FindAnsiPage();
// The pages supported.
extern const CodePage kCodePages[];

inline const CodePage *AnsiPage()
{
    const uint64_t found = g_ansiPage.load(std::memory_order_acquire);
    if (found >> 32 != g_ansiCodePageGeneration.load(std::memory_order_acquire))
        return FindAnsiPage();
    const uint64_t place = found & 0xFFFFFFFFu;
    return place != 0 ? &kCodePages[place - 1] : nullptr;
}

} // namespace qdb_host
