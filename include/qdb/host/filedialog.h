#pragma once

#include "qdb/export.h"
#include "qdb/host/messagebox.h"
#include "qdb/host/string.h"
#include "qdb/host/types.h"

/// @file
/// The framework's file dialog, answered by a handler the application installs.

/// The file dialog's option flags (the subset the library and its callers use);
/// the dialog keeps them for the handler to read.
/// @{
#define OFN_READONLY 0x00000001u
#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_FILEMUSTEXIST 0x00001000u
/// @}

class CWnd;
class CFileDialog;

/// Answers a file dialog: on IDOK the handler has stored the chosen path with
/// SetPathName; any other answer counts as cancelled. It runs inside the
/// library's call and must not throw.
typedef int (*AFX_FILEDIALOG_HANDLER)(CFileDialog &dialog);

/// Installs a handler (nullptr restores the default, which cancels: the library
/// has no window of its own) and returns the one it replaces. Like the message
/// box handler, it is process-wide and not meant to be changed while dialogs run.
QDB_EXPORT AFX_FILEDIALOG_HANDLER AfxSetFileDialogHandler(AFX_FILEDIALOG_HANDLER handler);

/// CFileDialog: the framework's file open/save dialog. DoModal hands the dialog
/// to the installed handler, which reads the settings below and answers for the
/// user. The dialog owns copies of its texts; the parent window is only passed on.
class QDB_EXPORT CFileDialog {
public:
    /// An open (bOpenFileDialog TRUE) or save dialog with a default extension,
    /// an initial file name, the option flags and a filter (NULL texts are
    /// kept as empty). The filter lists `description|patterns|` pairs and
    /// ends with `||`.
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                         CWnd *pParentWnd = nullptr);
    /// A dialog is destroyed through its base.
    virtual ~CFileDialog();
    /// @{
    /// Not copyable.
    CFileDialog(const CFileDialog &) = delete;
    CFileDialog &operator=(const CFileDialog &) = delete;
    /// @}

    /// Asks the handler. IDOK when the user chose a file, IDCANCEL otherwise
    /// (the chosen path is then empty).
    virtual int DoModal();

    /// What the handler answers with: the full path of the chosen file.
    void SetPathName(const CString &strPathName) { m_strPathName = strPathName; }

    /// The chosen file: full path, name with extension (after the last `/`),
    /// extension without the dot, name without it.
    /// @{
    CString GetPathName() const { return m_strPathName; }
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    /// @}

    /// The settings the dialog was made with, for the handler.
    /// @{
    BOOL IsOpenFileDialog() const { return m_bOpenFileDialog; }
    const CString &GetDefaultExt() const { return m_strDefExt; }
    const CString &GetInitialFileName() const { return m_strInitialFileName; }
    DWORD GetFlags() const { return m_dwFlags; }
    const CString &GetFilter() const { return m_strFilter; }
    CWnd *GetParentWnd() const { return m_pParentWnd; }
    /// @}

private:
    BOOL m_bOpenFileDialog;
    CString m_strDefExt;
    CString m_strInitialFileName;
    DWORD m_dwFlags;
    CString m_strFilter;
    CWnd *m_pParentWnd;
    CString m_strPathName;
};
