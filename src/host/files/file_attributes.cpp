/*
 * Answers the Windows file attribute calls from POSIX file modes. Each call first converts the
 * path with NativePath and fails when that fails. Read-only stands for a missing owner write bit,
 * and deletion also asks the registry of open files.
 */
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "native_path.h"
#include "host/open_files.h"
#include "qdb/host/files.h"

DWORD GetFileAttributes(LPCTSTR lpFileName)
{
    std::string path;
    struct stat status;
    if (!qdb_host::NativePath(lpFileName, path) || stat(path.c_str(), &status) != 0)
        return INVALID_FILE_ATTRIBUTES;
    DWORD attributes = 0;
    if ((status.st_mode & S_IWUSR) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (S_ISDIR(status.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

BOOL SetFileAttributes(LPCTSTR lpFileName, DWORD dwFileAttributes)
{
    std::string path;
    struct stat status;
    if (!qdb_host::NativePath(lpFileName, path) || stat(path.c_str(), &status) != 0)
        return FALSE;
    const mode_t permissions = status.st_mode & 07777;
    // Only the owner's write bit changes: 0664 becomes 0464 when made read-only, and 0444 becomes
    // 0644 when made writable.
    const mode_t wanted =
        (dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? permissions & ~S_IWUSR : permissions | S_IWUSR;
    // chmod needs ownership of the file, so a mode that already fits succeeds without it.
    if (wanted == permissions)
        return TRUE;
    return chmod(path.c_str(), wanted) == 0 ? TRUE : FALSE;
}

BOOL DeleteFile(LPCTSTR lpFileName)
{
    std::string path;
    if (!qdb_host::NativePath(lpFileName, path) || qdb_host::IsHeldOpen(lpFileName))
        return FALSE;
    return unlink(path.c_str()) == 0 ? TRUE : FALSE;
}
