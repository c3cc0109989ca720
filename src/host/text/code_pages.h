#pragma once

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

// The code page of a locale charset name ("UTF-8", "EUC-KR", "ISO-8859-1"...):
// 65001 for UTF-8 and for names it does not know.
UINT CodePageOfCharset(const char *charset);

// The ANSI code page the environment's locale implies (LC_ALL, LC_CTYPE, LANG).
UINT CodePageOfEnvironment();

bool IsLeadByte(UINT codePage, BYTE byte);

} // namespace qdb_host
