#pragma once

// The durability tests' side of the writer program (writer.cpp): running it
// as a child process, reading where it is, killing it, and reading the files
// it leaves through the raw engine.

#include <sys/types.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "operations.h"
#include "support/test_support.h"

namespace durability {

// One run of the writer program, its standard output read line by line.
class WriterProcess {
public:
    // Runs the writer with these arguments after the program's name, with
    // these settings added to the environment ("NAME=value").
    WriterProcess(const std::vector<std::string> &arguments, const std::vector<std::string> &environment = {});
    ~WriterProcess();
    WriterProcess(const WriterProcess &) = delete;
    WriterProcess &operator=(const WriterProcess &) = delete;

    // The next line it wrote; "" once it has ended and every line was read.
    std::string ReadLine();
    // Lets a paced run go on with its next step.
    void Go();
    void Kill();
    // Waits for the end; the exit status as waitpid gives it.
    int Wait();

private:
    pid_t m_pid = -1;
    int m_output = -1;
    int m_input = -1;
    std::string m_pending;
    bool m_bWaited = false;
    int m_status = 0;
};

// Runs the writer to its end; true when it exited with 0.
bool RunWriter(const std::vector<std::string> &arguments, const std::vector<std::string> &environment = {});

// What the writer says: "R", "B <n>", "E <n> <ok>".
struct Mark {
    char kind = 0; // 'R', 'B', 'E'; 0 for an unreadable line
    int step = 0;
    bool ok = false;
};
Mark ParseMark(const std::string &line);

// A text that changes whenever the file's contents do (schema, rows with
// their row ids, every value's type and bytes) and its page and free-page
// counts, read through the raw engine, which first rolls back a journal that
// a killed writer left. "<missing>" when the file does not exist.
std::string Digest(const std::string &path);
// The digests of the operation's files, joined.
std::string Digest(const Operation &operation, const std::string &folder);
// "ok" when every file of the operation passes the engine's integrity check;
// otherwise the first file's complaint.
std::string Integrity(const Operation &operation, const std::string &folder);

// The names in a folder that contain text.
std::vector<std::string> EntriesContaining(const std::string &folder, const std::string &text);

// A test of each operation, with folders of its own for its runs.
class OperationTest : public ::testing::TestWithParam<Operation> {
protected:
    // A new folder with the operation's files set up in it.
    std::string Folder(const std::string &name);

    qdbtest::TempDir m_dir;
};

} // namespace durability
