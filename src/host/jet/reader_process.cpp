#include "reader_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "reader_protocol.h"

namespace qdb::dao {

FileDescriptor &FileDescriptor::operator=(FileDescriptor &&other) noexcept
{
    if (this != &other) {
        Reset();
        m_descriptor = other.Release();
    }
    return *this;
}

void FileDescriptor::Reset() noexcept
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

int FileDescriptor::Release() noexcept
{
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    return descriptor;
}

namespace {

using jetreader::kAnswerDescriptor;
using jetreader::kFileDescriptor;

// A started program, killed (unless it has ended) and reaped when this goes.
class StartedProgram {
public:
    explicit StartedProgram(pid_t pid) : m_pid(pid) {}
    ~StartedProgram() { Reap(); }
    StartedProgram(const StartedProgram &) = delete;
    StartedProgram &operator=(const StartedProgram &) = delete;

    // The program has closed its end of the pipe: it has ended or is ending.
    void PipeEnded() { m_pipeEnded = true; }

private:
    void Reap() noexcept
    {
        int status = 0;
        pid_t waited;
        if (m_pipeEnded) {
            // Ended, and maybe already reaped by the system (SIGCHLD ignored)
            // or by the application: then waitpid fails with ECHILD, and the
            // pid is no longer ours to kill.
            while ((waited = ::waitpid(m_pid, &status, WNOHANG)) < 0 && errno == EINTR) {}
            if (waited != 0)
                return;
        }
        // Still running: as it holds its end of the pipe (or has not been
        // waited for), the pid is still this program's.
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
    }

    pid_t m_pid;
    bool m_pipeEnded = false;
};

// posix_spawn's attributes and file actions, released when this goes.
class SpawnSetup {
public:
    SpawnSetup()
    {
        posix_spawnattr_init(&m_attributes);
        posix_spawn_file_actions_init(&m_actions);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attributes);
    }
    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;

    // Both sources must lie above kAnswerDescriptor, so that no dup2 onto a
    // fixed number closes the source of the next.
    int Prepare(int file, int answer)
    {
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        int error = 0;
        if ((error = posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)) ||
            (error = posix_spawnattr_setsigmask(&m_attributes, &none)) ||
            (error = posix_spawnattr_setsigdefault(&m_attributes, &all)) ||
            (error = posix_spawn_file_actions_addopen(&m_actions, 0, "/dev/null", O_RDONLY, 0)) ||
            (error = posix_spawn_file_actions_addopen(&m_actions, 1, "/dev/null", O_WRONLY, 0)) ||
            (error = posix_spawn_file_actions_adddup2(&m_actions, 1, 2)) ||
            (error = posix_spawn_file_actions_adddup2(&m_actions, file, kFileDescriptor)) ||
            (error = posix_spawn_file_actions_adddup2(&m_actions, answer, kAnswerDescriptor)) ||
            (error = posix_spawn_file_actions_addclosefrom_np(&m_actions, kAnswerDescriptor + 1)))
            return error;
        return 0;
    }

    const posix_spawnattr_t *Attributes() const { return &m_attributes; }
    const posix_spawn_file_actions_t *Actions() const { return &m_actions; }

private:
    posix_spawnattr_t m_attributes;
    posix_spawn_file_actions_t m_actions;
};

// A copy of the descriptor numbered above the fixed ones, closed on exec.
FileDescriptor CopyAboveFixed(int descriptor)
{
    return FileDescriptor(::fcntl(descriptor, F_DUPFD_CLOEXEC, kAnswerDescriptor + 1));
}

std::vector<std::string> PassedEnvironment(const std::vector<const char *> &names)
{
    std::vector<std::string> passed;
    for (const char *name : names)
        if (const char *value = std::getenv(name))
            passed.push_back(std::string(name) + "=" + value);
    return passed;
}

// Pointers into the texts, ending in the null pointer exec expects.
std::vector<char *> PointerList(std::vector<std::string> &texts)
{
    std::vector<char *> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string &text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Reads until the pipe ends, the time is up or the answer is too long.
ReaderRun::End ReadAnswer(int pipe, const ReaderLimits &limits, std::string &answer)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limits.timeoutMilliseconds);
    char buffer[16384];
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return ReaderRun::End::timedOut;
        pollfd ready{pipe, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left));
        // poll fails otherwise only when the system is out of memory: given up as on a timeout.
        if (polled < 0 && errno != EINTR)
            return ReaderRun::End::timedOut;
        if (polled <= 0)
            continue;
        const ssize_t n = ::read(pipe, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return ReaderRun::End::answered;
        if (answer.size() + static_cast<size_t>(n) > limits.maxAnswerBytes)
            return ReaderRun::End::tooLong;
        answer.append(buffer, static_cast<size_t>(n));
    }
}

} // namespace

ReaderRun RunReader(const std::string &program, const std::vector<std::string> &arguments, int file,
                    const std::vector<const char *> &passedEnvironment, const ReaderLimits &limits)
{
    ReaderRun run;
    std::vector<std::string> argumentTexts{program};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv = PointerList(argumentTexts);
    std::vector<std::string> environmentTexts = PassedEnvironment(passedEnvironment);
    std::vector<char *> envp = PointerList(environmentTexts);

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        run.startError = errno;
        return run;
    }
    FileDescriptor readEnd(ends[0]);
    FileDescriptor writeEnd(ends[1]);
    FileDescriptor fileSource = CopyAboveFixed(file);
    FileDescriptor answerSource = CopyAboveFixed(writeEnd.Get());
    writeEnd.Reset();
    SpawnSetup setup;
    if (!fileSource.IsOpen() || !answerSource.IsOpen()) {
        run.startError = errno;
        return run;
    }
    if ((run.startError = setup.Prepare(fileSource.Get(), answerSource.Get())) != 0)
        return run;
    pid_t pid = 0;
    if ((run.startError =
             posix_spawn(&pid, program.c_str(), setup.Actions(), setup.Attributes(), argv.data(), envp.data())) != 0)
        return run;
    StartedProgram started(pid);
    // Only the program may hold the write end now, or the pipe would never end.
    answerSource.Reset();
    fileSource.Reset();

    run.end = ReadAnswer(readEnd.Get(), limits, run.answer);
    if (run.end == ReaderRun::End::answered)
        started.PipeEnded();
    return run;
}

} // namespace qdb::dao
