/*
 * Starts programs as child processes, collects what they print and reduces how they ended to one
 * number. One path spawns the child on three pipes and serves them together in a poll loop; the
 * other forks it onto a pseudo-terminal and reads the master side, where a watcher may type back.
 * Both build the child's environment and argument arrays first, read until the output ends and
 * only then wait for the child, since a child blocked on a full pipe or terminal would never exit.
 * Small helpers for reading files and splitting text serve the tests' checks.
 */
#include "tools/tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

// POSIX leaves it to the program to declare this variable.
extern char **environ;

namespace qdbtest {

namespace {

// How long a program on the test's terminal may stay silent: far longer than
// any of the tool's steps takes in the sanitizer build.
constexpr int kTerminalQuietLimitMs = 120 * 1000;

// A pipe's two ends, closed when it goes.
struct Pipe {
    // -1 marks an end that is closed; the poll loop relies on it too.
    int fds[2] = {-1, -1};
    Pipe()
    {
        // Close-on-exec keeps these descriptors out of the child, which gets only the copies made
        // by dup2. Otherwise the child would hold the write end of its own standard input and
        // never see it end.
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2 failed");
    }
    ~Pipe()
    {
        CloseEnd(0);
        CloseEnd(1);
    }
    // Closing an end twice is harmless, because the first call leaves -1 behind; the destructor
    // depends on that.
    void CloseEnd(int end)
    {
        if (fds[end] >= 0)
            close(fds[end]);
        fds[end] = -1;
    }
};

// An exit with 3 gives 3; a child ended by SIGKILL, signal 9, gives 137.
int StatusOf(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    return WIFSIGNALED(waitStatus) ? 128 + WTERMSIG(waitStatus) : -1;
}

int WaitFor(pid_t pid)
{
    int waitStatus = 0;
    // A signal handled in this process can interrupt the wait, which is then simply repeated.
    while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {}
    return StatusOf(waitStatus);
}

// The pointers lead into the strings of texts, so that vector must outlive the result and stay
// unchanged while it is used. The closing null pointer is how exec finds the end of the list.
std::vector<char *> Pointers(std::vector<std::string> &texts)
{
    std::vector<char *> pointers;
    for (std::string &text : texts)
        pointers.push_back(&text[0]);
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

std::vector<std::string> ToolEnvironment(const std::vector<std::string> &settings)
{
    // Yields the bare variable name from either form: "-HOME" and "HOME=/tmp" both give "HOME".
    const auto nameOf = [](const std::string &entry) {
        const std::string name = entry[0] == '-' ? entry.substr(1) : entry.substr(0, entry.find('='));
        return name;
    };
    std::vector<std::string> names{"QDB_PASSWORD", "LC_ALL", "LANG", "LC_CTYPE"};
    // Names that the settings mention are dropped from the inherited entries, so a new value
    // replaces the old one instead of standing beside it.
    for (const std::string &setting : settings)
        names.push_back(nameOf(setting));
    std::vector<std::string> environment;
    for (char **entry = environ; *entry != nullptr; ++entry)
        if (std::find(names.begin(), names.end(), nameOf(*entry)) == names.end())
            environment.push_back(*entry);
    // "-LC_ALL" counts as given too, so a test can run the program with no LC_ALL at all.
    const bool localeGiven = std::any_of(settings.begin(), settings.end(),
                                         [&](const std::string &setting) { return nameOf(setting) == "LC_ALL"; });
    if (!localeGiven)
        environment.push_back("LC_ALL=C.UTF-8");
    for (const std::string &setting : settings)
        if (setting[0] != '-')
            environment.push_back(setting);
    return environment;
}

ProcessRun RunProcess(const std::string &program, const std::vector<std::string> &arguments,
                      const std::vector<std::string> &settings, const std::string &input, const std::string &folder)
{
    Pipe in, out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // The child's ends are copied onto descriptors 0, 1 and 2, and the copies do not inherit
    // close-on-exec.
    posix_spawn_file_actions_adddup2(&actions, in.fds[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.fds[1], STDERR_FILENO);
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = ToolEnvironment(settings);
    pid_t pid = -1;
    // posix_spawnp looks up a name without a slash in PATH and returns the error number itself
    // instead of setting errno. The temporary pointer arrays live until the call is over.
    const int spawned =
        posix_spawnp(&pid, program.c_str(), &actions, nullptr, Pointers(argv).data(), Pointers(envp).data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
    // The parent must give up its copies of the child's ends. While it held a write end of out or
    // err, reading would never reach the end and the loop below would not finish.
    in.CloseEnd(0);
    out.CloseEnd(1);
    err.CloseEnd(1);

    ProcessRun run;
    size_t written = 0;
    // With nothing to send, the child sees the end of its standard input at once.
    if (input.empty())
        in.CloseEnd(1);
    // Input, output and error together, so that no pipe fills while another waits.
    while (out.fds[0] >= 0 || err.fds[0] >= 0) {
        // The array is rebuilt each round from the current ends; poll ignores entries whose
        // descriptor is -1, so closed pipes drop out.
        pollfd fds[3] = {{out.fds[0], POLLIN, 0}, {err.fds[0], POLLIN, 0}, {in.fds[1], POLLOUT, 0}};
        if (poll(fds, 3, -1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            // Any event counts, not just POLLIN: a hang-up is reported unasked, and the read that
            // follows then returns 0 and closes the end.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0)
                (i == 0 ? run.out : run.err).append(buffer, static_cast<size_t>(got));
            else
                (i == 0 ? out : err).CloseEnd(0);
        }
        if (fds[2].fd >= 0 && fds[2].revents != 0) {
            const ssize_t put = write(in.fds[1], input.data() + written, input.size() - written);
            written += put > 0 ? static_cast<size_t>(put) : input.size();
            // A child that reads to the end of its input needs this close to go on.
            if (written >= input.size())
                in.CloseEnd(1);
        }
    }
    run.status = WaitFor(pid);
    return run;
}

ProcessRun RunQdb(const std::vector<std::string> &arguments, const std::vector<std::string> &settings,
                  const std::string &input)
{
    return RunProcess(QDB_TOOL_PROGRAM, arguments, settings, input);
}

ProcessRun RunQdbOnTerminal(const std::vector<std::string> &arguments, const std::vector<std::string> &settings,
                            const TerminalWatcher &onOutput)
{
    std::vector<std::string> argv{QDB_TOOL_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = ToolEnvironment(settings);
    envp.push_back("TERM=xterm");
    // Everything the child needs is made before the fork: after it, only calls
    // that are safe in a child of a threaded process.
    std::vector<char *> argvPointers = Pointers(argv);
    // The arrays point into argv and envp, which must not change from here on.
    std::vector<char *> envpPointers = Pointers(envp);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0)
        throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        execve(argvPointers[0], argvPointers.data(), envpPointers.data());
        // Reached only if execve fails. _exit leaves without running the exit handlers or flushing
        // the buffers copied from the test process.
        _exit(127);
    }
    ProcessRun run;
    // An empty function must not be called, so it counts as a watcher that is already done.
    bool watching = static_cast<bool>(onOutput);
    for (;;) {
        // A program that waits for input it never gets fails the test instead
        // of holding the run.
        pollfd ready{master, POLLIN, 0};
        // The limit applies to each silence, not to the whole run: any output starts it again.
        const int polled = poll(&ready, 1, kTerminalQuietLimitMs);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled == 0) {
            // The killed child then reports status 137, and the note added to the output tells
            // why.
            kill(pid, SIGKILL);
            run.out += "\n<the program wrote nothing for " + std::to_string(kTerminalQuietLimitMs / 1000) +
                       " s and was killed>";
            break;
        }
        char buffer[4096];
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // EIO: the child has ended and closed the terminal's last slave descriptor.
        if (got <= 0)
            break;
        run.out.append(buffer, static_cast<size_t>(got));
        if (watching)
            watching = onOutput(run.out, master);
    }
    close(master);
    run.status = WaitFor(pid);
    return run;
}

std::string FileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<missing>";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// True for a folder as well as for a file, since only the success of stat counts.
bool FileExists(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// A final line break adds no empty line: "a\n\nb\n" gives "a", "" and "b", and an empty text gives
// none. One trailing carriage return is removed, so terminal output splits like piped output.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

} // namespace qdbtest
