#pragma once

#include <string>
#include <string_view>

// The terminal the tool runs on, for what is drawn for the eye: the box
// table and the progress bar.
namespace qdbtool {

// Takes the locale's character type (LC_CTYPE only: numbers keep the C
// locale's form), so that widths of the terminal's characters can be measured.
void UseTerminalLocale();

// The columns a text of the terminal's encoding takes on screen: two for a
// wide (East Asian) character, one for others; an undecodable byte counts one.
int DisplayWidth(std::string_view text);

// Whether a dimmed text can be shown on standard output: a terminal, not
// "dumb", and NO_COLOR unset.
bool StdoutShowsColour();

// Whether the terminal draws the box characters (its encoding is UTF-8).
bool TerminalDrawsBoxes();

// Appends text of the terminal's encoding with its control characters shown
// as escapes (\n, \t, \r, \xNN), so that a value read from a file stays on
// its line and cannot send the terminal commands.
void AppendVisible(std::string &out, std::string_view text);

} // namespace qdbtool
