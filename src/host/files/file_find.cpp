/*
 * Looks up one path, taken literally with no wildcard matching, and keeps the caller's spelling of
 * it for GetFileName.
 */
#include <string>
#include <sys/stat.h>

#include "native_path.h"
#include "qdb/host/files.h"

BOOL CFileFind::FindFile(LPCTSTR pstrName, DWORD)
{
    // Closing first means that a failed search leaves no earlier result behind.
    Close();
    std::string path;
    struct stat status;
    if (pstrName == nullptr || !qdb_host::NativePath(pstrName, path) || stat(path.c_str(), &status) != 0)
        return FALSE;
    m_strPath = pstrName;
    m_bFound = TRUE;
    m_bDirectory = S_ISDIR(status.st_mode) ? TRUE : FALSE;
    return TRUE;
}

BOOL CFileFind::FindNextFile() { return FALSE; }

void CFileFind::Close()
{
    m_strPath.Empty();
    m_bFound = FALSE;
    m_bDirectory = FALSE;
}

CString CFileFind::GetFileName() const
{
    // "db/a.qdb" gives "a.qdb"; a path ending in a slash gives an empty name.
    const int slash = m_strPath.ReverseFind('/');
    return slash < 0 ? m_strPath : m_strPath.Mid(slash + 1);
}
