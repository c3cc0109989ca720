#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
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
// The same as a new string (empty when the page has no converter).
std::string Utf8ToAnsi(const char *data, size_t length);
// Whether Utf8ToAnsi gives the text back as it is (valid UTF-8 under the
// UTF-8 page, ASCII under a double-byte one): then a reader builds its
// result from the text itself, in one step.
bool Utf8PassesToAnsi(const char *data, size_t length);
// Utf8ToAnsi of a text that Utf8PassesToAnsi turned down, without asking again.
std::string Utf8ToAnsiChanged(const char *data, size_t length);
// Whether the text is well-formed UTF-8.
bool IsValidUtf8(const char *data, size_t length);

// A zero-terminated ANSI text as UTF-8 (empty when it cannot be converted);
// for paths and SQL text handed to the engine.
std::string AnsiToUtf8(const char *text);
std::string Utf8ToAnsi(const char *text);

// A number that changes whenever AfxSetAnsiCodePage is called (never 0):
// what a caller keeps that depends on the ANSI code page stays good for as
// long as this number is the same. Inline: reads by name ask at every look-up.
extern std::atomic<unsigned> g_ansiCodePageGeneration;
inline unsigned AnsiCodePageGeneration() { return g_ansiCodePageGeneration.load(std::memory_order_acquire); }

// The page found for a setting of the ANSI code page: the setting's number
// (high half) and the page's place in the table of pages plus one (low half;
// 0 for a page that is not supported). One word, so that a reader never
// pairs one setting's number with another setting's page.
extern std::atomic<uint64_t> g_ansiPage;
// The place of the UTF-8 page in g_ansiPage (the table's first page).
constexpr uint64_t kUtf8PagePlace = 1;
// AnsiPageIsUtf8 where the page is still to be found for the setting.
bool FoundAnsiPageIsUtf8();

// Whether the ANSI code page is UTF-8. Inline: readers and binders ask with
// every text, to take that page's own way (IsValidUtf8, then the text as it
// is; the other pages convert in one walk).
inline bool AnsiPageIsUtf8()
{
    const uint64_t found = g_ansiPage.load(std::memory_order_acquire);
    if (found >> 32 != AnsiCodePageGeneration())
        return FoundAnsiPageIsUtf8();
    return (found & 0xFFFFFFFFu) == kUtf8PagePlace;
}

} // namespace qdb_host
