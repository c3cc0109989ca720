/*
 * Counts, for the whole process, how many holders each open file has. A path is first turned into
 * a device and inode pair by IdentifyFile, and the pair is the key into one map behind one mutex.
 * The path overloads identify the file before the lock is taken and leave the locking to the
 * identity overloads. OpenFileHold ties one count to an object's lifetime.
 */
#include "host/open_files.h"

#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <utility>

#include "native_path.h"

namespace qdb_host {

namespace {

struct Registry {
    std::mutex guard;
    // Counts here are at least 1, since an entry is erased when it reaches 0; IsHeldOpen can
    // therefore test for mere presence.
    std::map<std::pair<uint64_t, uint64_t>, int> holds; // identity -> number of holders
};

// Never destroyed: a connection closed while static objects are destroyed at exit still unregisters.
Registry &TheRegistry()
{
    static Registry *registry = new Registry;
    return *registry;
}

std::pair<uint64_t, uint64_t> KeyOf(const FileIdentity &identity) { return {identity.device, identity.inode}; }

// Runs action on the file's identity; false, doing nothing, when the path does not exist.
bool WithIdentity(const char *path, void (*action)(const FileIdentity &))
{
    FileIdentity identity;
    if (!IdentifyFile(path, identity))
        return false;
    action(identity);
    return true;
}

} // namespace

bool IdentifyFile(const char *path, FileIdentity &identity)
{
    std::string native;
    struct stat status;
    // stat follows symbolic links, so a link and its target get the same identity, as do two hard
    // links.
    if (!NativePath(path, native) || stat(native.c_str(), &status) != 0)
        return false;
    identity.device = static_cast<uint64_t>(status.st_dev);
    identity.inode = static_cast<uint64_t>(status.st_ino);
    return true;
}

bool SameFile(const char *pathA, const char *pathB)
{
    FileIdentity a, b;
    return IdentifyFile(pathA, a) && IdentifyFile(pathB, b) && a == b;
}

void RegisterOpenFile(const FileIdentity &identity)
{
    Registry &registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.guard);
    // A new key starts at 0, so the first holder makes it 1.
    ++registry.holds[KeyOf(identity)];
}

void UnregisterOpenFile(const FileIdentity &identity)
{
    Registry &registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.guard);
    const auto held = registry.holds.find(KeyOf(identity));
    // An identity that was not registered is ignored, so a count cannot fall below zero.
    if (held != registry.holds.end() && --held->second == 0)
        registry.holds.erase(held);
}

bool IsHeldOpen(const FileIdentity &identity)
{
    Registry &registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.guard);
    return registry.holds.count(KeyOf(identity)) != 0;
}

bool RegisterOpenFile(const char *path)
{
    return WithIdentity(path, [](const FileIdentity &identity) { RegisterOpenFile(identity); });
}

bool UnregisterOpenFile(const char *path)
{
    // The path is looked up again here, so it must still name the file that was registered.
    return WithIdentity(path, [](const FileIdentity &identity) { UnregisterOpenFile(identity); });
}

bool IsHeldOpen(const char *path)
{
    FileIdentity identity;
    return IdentifyFile(path, identity) && IsHeldOpen(identity);
}

OpenFileHold::OpenFileHold(const char *path)
{
    if (IdentifyFile(path, m_identity)) {
        RegisterOpenFile(m_identity);
        m_holding = true;
    }
}

OpenFileHold::OpenFileHold(OpenFileHold &&other) noexcept
    : m_identity(other.m_identity), m_holding(std::exchange(other.m_holding, false))
{
}

OpenFileHold &OpenFileHold::operator=(OpenFileHold &&other) noexcept
{
    // Without this test, assigning a hold to itself would release it and leave it holding nothing.
    if (this != &other) {
        Release();
        m_identity = other.m_identity;
        m_holding = std::exchange(other.m_holding, false);
    }
    return *this;
}

void OpenFileHold::Release() noexcept
{
    if (m_holding) {
        // Cleared before the call, so a second Release does nothing.
        m_holding = false;
        try {
            UnregisterOpenFile(m_identity);
        } catch (...) {
            // a failed lock leaves the entry behind; a destructor must not throw
        }
    }
}

} // namespace qdb_host
