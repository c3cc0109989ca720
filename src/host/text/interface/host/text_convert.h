#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text conversion between the process's ANSI code page and UTF-8 for the
// library's own per-row paths (internal, not part of the public interface).
// The results equal converting through UTF-16 with MultiByteToWideChar and
// WideCharToMultiByte: invalid or unmapped input is replaced (U+FFFD toward
// UTF-8, the code page's default character '?' toward ANSI), so a non-empty
// input never gives an empty result. With the UTF-8 code page, valid UTF-8 is
// copied as it is and each invalid byte becomes EF BF BD. The output is
// replaced, not appended to; its capacity is reused. Safe to call from any
// thread.
namespace qdb_host {

// false only when the ANSI code page has no converter (out is then empty).
bool AnsiToUtf8(const char *data, size_t length, std::string &out);
// The same without a copy where the text converts to itself: utf8 then views
// the input, otherwise the conversion written into buffer.
bool AnsiToUtf8(const char *data, size_t length, std::string &buffer, std::string_view &utf8);
bool Utf8ToAnsi(const char *data, size_t length, std::string &out);
// The same as a new string (empty when the page has no converter): for the
// text a read returns.
std::string Utf8ToAnsi(const char *data, size_t length);

// A zero-terminated ANSI text as UTF-8 (empty when it cannot be converted);
// for paths and SQL text handed to the engine.
std::string AnsiToUtf8(const char *text);
std::string Utf8ToAnsi(const char *text);

} // namespace qdb_host
