#pragma once

#include <cstddef>
#include <string>

// UTF-8 from the engine to the callers' multibyte text, for the per-row paths
// (the cursor's text getter) and CQDBUnicode::UTF8ToMBCS. The target is the
// code page GetConsoleCP reports, or the ANSI code page when that is 0. The
// output is replaced and its capacity reused. false when no converter exists.
namespace qdb_embedded {

bool Utf8ToMbcs(const char *data, size_t length, std::string &out);

} // namespace qdb_embedded
