#include "host/replacement_file.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "native_path.h"

namespace qdb_host {

namespace {

// The folder and the name of a native path.
void SplitPath(const std::string &path, std::string &folder, std::string &name)
{
    const size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads a decimal number at text; false when there is none.
bool ReadNumber(const char *&text, unsigned long &number)
{
    if (*text < '0' || *text > '9')
        return false;
    char *end = nullptr;
    errno = 0;
    number = std::strtoul(text, &end, 10);
    text = end;
    return errno == 0;
}

// The process id of a name of the form "<prefix><pid>-<serial>" or
// "<prefix><pid>-<serial>-<companion>"; 0 for any other name.
pid_t ProcessOfName(const char *name, const std::string &prefix)
{
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0)
        return 0;
    const char *rest = name + prefix.size();
    unsigned long pid = 0, serial = 0;
    if (!ReadNumber(rest, pid) || *rest++ != '-' || !ReadNumber(rest, serial))
        return 0;
    // A companion: "-journal", "-wal", "-shm", "-mj0A1B2C9D3"...
    if (*rest == '-') {
        for (++rest; std::isalnum(static_cast<unsigned char>(*rest)); ++rest) {}
    }
    return *rest == '\0' && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

bool ProcessIsGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// A regular file (not a link) that this user owns.
bool IsOwnRegularFile(const std::string &path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid();
}

// Removes, in folder, every entry whose name the test picks.
template <class Picks> void RemoveEntries(const std::string &folder, Picks picks)
{
    DIR *entries = opendir(folder.c_str());
    if (entries == nullptr)
        return;
    while (const dirent *entry = readdir(entries)) {
        if (picks(entry->d_name))
            unlink((folder + "/" + entry->d_name).c_str());
    }
    closedir(entries);
}

unsigned long NextSerial()
{
    static std::atomic<unsigned long> serial{0};
    return ++serial;
}

bool SyncPath(const std::string &path, int flags)
{
    const int fd = open(path.c_str(), flags | O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

} // namespace

bool ReplacementFile::Create(const char *target, const char *purpose)
{
    Discard();
    if (!NativePath(target, m_target) || m_target.empty())
        return false;
    std::string folder, name;
    SplitPath(m_target, folder, name);
    const std::string prefix = name + ".qdb-" + purpose + "-";
    const pid_t self = getpid();
    RemoveEntries(folder, [&](const char *entry) {
        const pid_t pid = ProcessOfName(entry, prefix);
        return pid != 0 && pid != self && ProcessIsGone(pid) && IsOwnRegularFile(folder + "/" + entry);
    });

    // The engine's own mode for the files it creates; Replace gives the new
    // file the target's mode.
    const std::string suffix = "-" + std::to_string(self) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string unique = ".qdb-" + std::string(purpose) + suffix + std::to_string(NextSerial());
        const std::string native = m_target + unique;
        const int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        close(fd);
        m_native = native;
        m_strPath = CString(target) + unique.c_str();
        m_bPending = true;
        return true;
    }
    return false;
}

bool ReplacementFile::Flush() { return m_bPending && SyncPath(m_native, 0); }

bool ReplacementFile::Replace()
{
    if (!m_bPending)
        return false;
    struct stat old;
    if (stat(m_target.c_str(), &old) == 0 && chmod(m_native.c_str(), old.st_mode & 07777) != 0)
        return false;
    if (rename(m_native.c_str(), m_target.c_str()) != 0)
        return false;
    m_bPending = false;
    std::string folder, name;
    SplitPath(m_target, folder, name);
    // The rename has happened whatever this answers; only its durability
    // across a power loss would be in doubt.
    SyncPath(folder, O_DIRECTORY);
    return true;
}

void ReplacementFile::Discard() noexcept
{
    if (!m_bPending)
        return;
    m_bPending = false;
    unlink(m_native.c_str());
    try {
        std::string folder, name;
        SplitPath(m_native, folder, name);
        const std::string companion = name + "-";
        RemoveEntries(folder,
                      [&](const char *entry) { return std::strncmp(entry, companion.c_str(), companion.size()) == 0; });
    } catch (...) {
        // Out of memory: the companions stay for the next replacement's clean-up.
    }
}

bool RemoveIfPresent(const char *path)
{
    std::string native;
    if (!NativePath(path, native))
        return false;
    return unlink(native.c_str()) == 0 || errno == ENOENT;
}

} // namespace qdb_host
