#include "password.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "failure.h"

namespace qdbtool {

namespace {

// The controlling terminal, open while it lives.
class Terminal {
public:
    Terminal() : m_fd(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
    ~Terminal()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Turns the terminal's echo off while it lives.
class EchoOff {
public:
    explicit EchoOff(int fd) : m_fd(fd)
    {
        m_bRestore = tcgetattr(fd, &m_saved) == 0;
        if (m_bRestore) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            quiet.c_lflag |= ECHONL;
            tcsetattr(fd, TCSAFLUSH, &quiet);
        }
    }
    ~EchoOff()
    {
        if (m_bRestore)
            tcsetattr(m_fd, TCSAFLUSH, &m_saved);
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
    int m_fd;
    termios m_saved{};
    bool m_bRestore = false;
};

std::string AskOnTerminal(const std::string &prompt)
{
    const Terminal terminal;
    const int fd = terminal.fd();
    if (fd < 0)
        throw WorkFailure("cannot ask for the password: no terminal (set QDB_PASSWORD instead)");
    std::string typed;
    {
        // Echo goes off before the prompt shows: turning it off flushes what
        // is pending, so a password typed as soon as the prompt appeared
        // would be lost and the read would wait for ever.
        const EchoOff quiet(fd);
        if (write(fd, prompt.data(), prompt.size()) < 0)
            throw WorkFailure("cannot ask for the password: " + std::string(std::strerror(errno)));
        char c;
        ssize_t got;
        while ((got = read(fd, &c, 1)) == 1 && c != '\n')
            typed += c;
        if (got < 0)
            throw WorkFailure("cannot read the password: " + std::string(std::strerror(errno)));
    }
    if (!typed.empty() && typed.back() == '\r')
        typed.pop_back();
    return typed;
}

} // namespace

std::string Password(bool ask, const std::string &prompt)
{
    if (const char *fromEnvironment = std::getenv("QDB_PASSWORD"))
        return fromEnvironment;
    return ask ? AskOnTerminal(prompt) : std::string();
}

} // namespace qdbtool
