#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "code_pages.h"

// Conversions between a code page and UTF-16 with the Windows replacement
// rules (internal): input that is ill-formed or has no mapping is replaced
// (U+FFFD toward UTF-16; the default character toward the code page) and
// `replaced` reports it. Both replace their output and return false only
// when iconv does not know the page.
namespace qdb_host {

bool MultiByteToUtf16(const CodePage &page, const char *data, size_t length, std::vector<WCHAR> &out, bool &replaced);

// defaultChar: the caller's default character (its first character, one or
// two bytes), or nullptr for the page's own, '?'. A UTF-8 page has no default
// character: a lone surrogate becomes U+FFFD.
bool Utf16ToMultiByte(const CodePage &page, const WCHAR *data, size_t length, const char *defaultChar, std::string &out,
                      bool &replaced);

} // namespace qdb_host
