#pragma once

#include "qdb/export.h"
#include "qdb/host/string.h"
#include "qdb/host/types.h"

/// @file
/// Files by name, in the Windows form. Every path is in the ANSI code page and
/// is converted to UTF-8 before the file system sees it, exactly as paths
/// handed to the database engine are, so a file created through the engine
/// under a Korean name is found again here. Paths are Linux paths: `/`
/// separates folders (a backslash is an ordinary character of a name) and
/// letter case counts.

/// The file attributes GetFileAttributes reports and SetFileAttributes takes.
/// @{
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
/// @}

/// FILE_ATTRIBUTE_READONLY when the owner may not write, FILE_ATTRIBUTE_DIRECTORY
/// for a folder, FILE_ATTRIBUTE_NORMAL when neither applies;
/// INVALID_FILE_ATTRIBUTES when the path does not exist.
QDB_EXPORT DWORD GetFileAttributes(LPCTSTR lpFileName);
/// Only the read-only attribute has an effect: set, it removes the owner's
/// write permission; clear, it adds it; the other mode bits stay. FALSE when
/// the path does not exist or the permission cannot be changed.
QDB_EXPORT BOOL SetFileAttributes(LPCTSTR lpFileName, DWORD dwFileAttributes);
/// Deletes a file. Refuses (FALSE) a file that a connection of this library
/// holds open, as Windows refuses to delete an open file; Linux itself would
/// delete it under the open connection. The file is recognised by its
/// identity (device and inode), whatever path names it.
QDB_EXPORT BOOL DeleteFile(LPCTSTR lpFileName);

/// CFileFind: whether a file or folder of a given name exists. Names are taken
/// literally (no wildcards); a successful FindFile finds exactly that entry.
/// One thread at a time.
class QDB_EXPORT CFileFind {
public:
    /// @{
    /// Nothing found yet; not copyable.
    CFileFind() = default;
    ~CFileFind() = default;
    CFileFind(const CFileFind &) = delete;
    CFileFind &operator=(const CFileFind &) = delete;
    /// @}

    /// TRUE when a file or folder named pstrName exists (a NULL name: FALSE).
    /// The second argument is accepted for the framework's signature.
    BOOL FindFile(LPCTSTR pstrName, DWORD dwUnused = 0);
    /// Moves to the next match; with literal names there is none, so FALSE.
    BOOL FindNextFile();
    /// Forgets the entry found.
    void Close();

    /// The path as given to FindFile, and its last component (after the last `/`).
    /// @{
    CString GetFilePath() const { return m_strPath; }
    CString GetFileName() const;
    /// @}
    /// TRUE when the entry found is a folder.
    BOOL IsDirectory() const { return m_bFound && m_bDirectory; }

private:
    CString m_strPath;
    BOOL m_bFound = FALSE;
    BOOL m_bDirectory = FALSE;
};
