#pragma once

#include <cstdint>

// Which files the library's connections hold open, and whether two paths name
// the same file. Linux, unlike Windows, deletes open files and compares names
// with letter case, so the library asks the file system instead: a file is
// its device and inode. Paths are in the ANSI code page (converted to UTF-8
// like every path of the platform layer). The registry is process-wide and
// safe to use from any thread; a file registered n times is held until it is
// unregistered n times.
namespace qdb_host {

struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;

    bool operator==(const FileIdentity &other) const { return device == other.device && inode == other.inode; }
};

// false when the path does not exist.
bool IdentifyFile(const char *path, FileIdentity &identity);
// true when both paths exist and name the same file.
bool SameFile(const char *pathA, const char *pathB);

void RegisterOpenFile(const FileIdentity &identity);
void UnregisterOpenFile(const FileIdentity &identity);
bool IsHeldOpen(const FileIdentity &identity);
// By path: false (and nothing registered) when the path does not exist.
bool RegisterOpenFile(const char *path);
bool UnregisterOpenFile(const char *path);
bool IsHeldOpen(const char *path);

// Holds one file open in the registry for its lifetime; the file is
// identified once, so renaming or deleting it later does not matter. Owned
// by the connection that opened the file; move-only.
class OpenFileHold {
public:
    OpenFileHold() = default;
    // Holds nothing when the path does not exist (an in-memory database).
    explicit OpenFileHold(const char *path);
    ~OpenFileHold() { Release(); }
    OpenFileHold(OpenFileHold &&other) noexcept;
    OpenFileHold &operator=(OpenFileHold &&other) noexcept;
    OpenFileHold(const OpenFileHold &) = delete;
    OpenFileHold &operator=(const OpenFileHold &) = delete;

    void Release() noexcept;

    bool IsHolding() const { return m_holding; }
    const FileIdentity &Identity() const { return m_identity; }

private:
    FileIdentity m_identity;
    bool m_holding = false;
};

} // namespace qdb_host
