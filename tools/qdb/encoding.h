#pragma once

#include <string>
#include <string_view>

#include <qdb/qdb.h>

// The two encodings at the tool's edge: the terminal's (the charset of the
// locale) and the application's code page, which the library takes as its ANSI
// code page for the run. Arguments are converted from the first to the second
// before the library sees them, and what the library answers from the second
// to the first (or to UTF-8, for JSON) before it is printed.
namespace qdbtool {

// Reads the terminal's code page (the library's default follows the locale)
// and sets the application's; 0 means the terminal's own. Called once, first.
void UseCodePage(UINT codePage);
UINT TerminalCodePage();
UINT ApplicationCodePage();

// Whether the library converts text of this code page.
bool IsConvertedCodePage(UINT codePage);

// An argument typed on the terminal, in the application's code page. A text
// that is not valid in the terminal's encoding, or holds a character the code
// page lacks, is a usage error naming what (e.g. "the table name").
CString ArgumentText(const std::string &typed, const char *what);

// Text of the application's code page appended to out, in the terminal's
// encoding or in UTF-8; characters without a counterpart are replaced.
void AppendForTerminal(std::string_view text, std::string &out);
void AppendAsUtf8(std::string_view text, std::string &out);
std::string ForTerminal(std::string_view text);

// A name as the engine keeps it (sqlite_master, a result column), appended in
// the terminal's encoding or in UTF-8. The engine keeps the bytes of the SQL
// that made it: valid UTF-8 is read as UTF-8 (what the library itself writes,
// and every UTF-8 tool), anything else as the application's code page, which
// its own SQL text carried into the file unchanged.
void AppendNameForTerminal(std::string_view stored, std::string &out);
void AppendNameAsUtf8(std::string_view stored, std::string &out);
std::string NameForTerminal(std::string_view stored);
// The same name in the application's code page, as the library's members take it.
CString NameInCodePage(std::string_view stored);

bool IsValidUtf8(std::string_view text);

} // namespace qdbtool
