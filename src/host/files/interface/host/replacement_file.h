#pragma once

#include <string>

#include "qdb/host/string.h"

// A new file written beside a target and then put in the target's place by a
// rename, so that the target is at every moment either the old file, whole,
// or the complete new one: a crash or a failure at any point before the
// rename leaves the old file as it was. Paths are in the ANSI code page, as
// every path of the platform layer. One thread, like the operation it serves.
namespace qdb_host {

class ReplacementFile {
public:
    ReplacementFile() = default;
    // Removes the new file, unless it has replaced the target.
    ~ReplacementFile() { Discard(); }
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    // Makes the new file, empty, in the target's folder, named after the
    // target and what it is for, and recognisably this library's:
    // "<target's name>.qdb-<purpose>-<process id>-<serial>". First removes what
    // earlier replacements of the same target for the same purpose left there
    // when their process ended before finishing (a kill, a crash): entries of
    // exactly that form, the engine's companions of them included ("...-journal"),
    // regular files of this user, whose process no longer exists. Nothing
    // else is ever removed. false when the new file cannot be made (no such
    // folder, no permission, a name too long).
    bool Create(const char *target, const char *purpose);
    // The new file's path, for whoever writes it.
    const CString &Path() const { return m_strPath; }

    // Flushes the new file's contents to the disk. false when that fails.
    bool Flush();
    // Gives the new file the target's permission bits when the target exists,
    // renames it over the target and flushes the folder, so that the rename
    // itself is on the disk. false, with the target as it was, when the
    // rename fails.
    bool Replace();
    // Removes the new file, and the companions that were made beside it
    // (entries named after it followed by '-'); nothing once it has replaced
    // the target.
    void Discard() noexcept;

private:
    std::string m_target;    // native
    std::string m_native;    // native path of the new file
    CString m_strPath;       // ANSI path of the new file
    bool m_bPending = false; // the new file exists and has not replaced the target
};

// Removes a file if it exists; true when the path names nothing afterwards.
bool RemoveIfPresent(const char *path);

} // namespace qdb_host
