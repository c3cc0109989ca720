#pragma once

#include <stdexcept>
#include <string>

class CException;

// How the tool fails: exit status 1 when the work fails, 2 when it was asked
// wrongly; either way one line on standard error, "qdb: <what>: <words>", with
// the engine's or the driver's own words where the library has them.
namespace qdbtool {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The work failed (exit 1).
class WorkFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The arguments are wrong (exit 2).
class UsageFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Starts listening to what the library tells of failures: its diagnostics and
// its message boxes, which go nowhere else.
void ListenToLibrary();
// What the library told of the first failure since the last call (its
// diagnostic, with the driver's state where there is one; else the message
// boxes it showed), in one line ("" when nothing); forgets it.
std::string TakeLibraryWords();
// Forgets what the library told so far, before an operation whose failure
// is to be told with the library's words.
void ForgetLibraryWords();
// A failure of what, with the library's words on it.
[[noreturn]] void FailWithLibraryWords(const std::string &what);
// The words of an exception the library raised, which this releases.
std::string WordsOf(CException *e);

// Text with its line breaks and other control characters made into blanks and
// visible escapes, so that it stays one line and cannot steer a terminal.
std::string OneLine(const std::string &text);

} // namespace qdbtool
