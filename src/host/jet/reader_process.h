#pragma once

// Internal to the DAO classes: one run of the Jet reader program.

#include <cstddef>
#include <string>
#include <vector>

namespace qdb::dao {

// A descriptor with one owner, closed when the owner goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : m_descriptor(descriptor) {}
    ~FileDescriptor() { Reset(); }
    FileDescriptor(FileDescriptor &&other) noexcept : m_descriptor(other.Release()) {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept;
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    void Reset() noexcept;
    int Release() noexcept;

    int Get() const { return m_descriptor; }
    bool IsOpen() const { return m_descriptor >= 0; }

private:
    int m_descriptor = -1;
};

struct ReaderLimits {
    int timeoutMilliseconds;
    size_t maxAnswerBytes;
};

struct ReaderRun {
    enum class End {
        answered, // the program closed its answer descriptor (it ended)
        notStarted,
        timedOut,
        tooLong, // it said more than the limit allows
    };
    End end = End::notStarted;
    int startError = 0; // errno of a failed start
    std::string answer;
};

// Starts `program` (an absolute path) with `arguments` after argv[0] through
// posix_spawn, never fork, so that a large application is not copied and
// threads elsewhere in it do not matter. The program gets /dev/null as its
// standard input, output and error, `file` as descriptor 3 and the write end
// of the answer pipe as descriptor 4 and no other descriptor, an empty signal
// mask with every signal at its default action, and of the environment only
// the variables named in `passedEnvironment` that are set. Its answer is read
// until the pipe ends, for at most the limits' wall-clock time and bytes; a
// program that overruns either is killed. The program is reaped by its pid
// only, and its end is judged by the pipe, not by SIGCHLD: an application
// that ignores SIGCHLD (children are then reaped by the system) or reaps
// children itself is not disturbed. Never throws but std::bad_alloc, and
// leaves no child behind when it does.
ReaderRun RunReader(const std::string &program, const std::vector<std::string> &arguments, int file,
                    const std::vector<const char *> &passedEnvironment, const ReaderLimits &limits);

} // namespace qdb::dao
