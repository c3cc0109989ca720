#pragma once

// Runs the qdb program, and the sqlite3 shell beside it, as real processes:
// with pipes for standard input, output and error, or on a pseudo-terminal.

#include <functional>
#include <string>
#include <vector>

namespace qdbtest {

struct ProcessRun {
    int status = -1; // the exit status; 128 + the signal when one ended it
    std::string out; // standard output (on a terminal: everything the terminal showed)
    std::string err; // standard error (empty on a terminal)
};

// The environment of every run: the test's own, with the terminal's locale
// set to C.UTF-8 and QDB_PASSWORD removed, then `settings` ("NAME=value", or
// "-NAME" to remove NAME).
std::vector<std::string> ToolEnvironment(const std::vector<std::string> &settings = {});

// Runs program with arguments (after its name), standard input given,
// standard output and error read to their end; in folder, when one is given.
ProcessRun RunProcess(const std::string &program, const std::vector<std::string> &arguments,
                      const std::vector<std::string> &settings = {}, const std::string &input = "",
                      const std::string &folder = "");

// The qdb program of this build tree.
ProcessRun RunQdb(const std::vector<std::string> &arguments, const std::vector<std::string> &settings = {},
                  const std::string &input = "");

// Runs qdb on a new pseudo-terminal (its controlling terminal, 80 columns
// wide), standard input, output and error all on it. onOutput sees what the
// terminal has shown so far each time more comes, with the terminal's master
// side to type on, and answers false once it wants no more calls.
using TerminalWatcher = std::function<bool(const std::string &shown, int master)>;
ProcessRun RunQdbOnTerminal(const std::vector<std::string> &arguments, const std::vector<std::string> &settings = {},
                            const TerminalWatcher &onOutput = {});

// The bytes of a file; "<missing>" when it does not exist.
std::string FileBytes(const std::string &path);
bool FileExists(const std::string &path);

// The lines of a text, without their ends.
std::vector<std::string> Lines(const std::string &text);

} // namespace qdbtest
