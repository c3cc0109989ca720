/*
 * Leaves the choice of a file to a replaceable process-wide handler; with none set, the dialog is
 * cancelled. DoModal clears the path, runs the handler on the dialog and keeps the resulting path
 * only for IDOK. The name, extension and title are cut from that path on request.
 */
#include "qdb/host/filedialog.h"

namespace {

int Cancel(CFileDialog &) { return IDCANCEL; }

AFX_FILEDIALOG_HANDLER g_handler = Cancel;

// The part of the path after the last folder separator.
CString NamePart(const CString &path)
{
    // Only '/' separates folders; a path without one is all name.
    const int slash = path.ReverseFind('/');
    return slash < 0 ? path : path.Mid(slash + 1);
}

} // namespace

AFX_FILEDIALOG_HANDLER AfxSetFileDialogHandler(AFX_FILEDIALOG_HANDLER handler)
{
    AFX_FILEDIALOG_HANDLER previous = g_handler;
    g_handler = handler ? handler : Cancel;
    return previous;
}

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd *pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog), m_strDefExt(lpszDefExt ? lpszDefExt : ""),
      m_strInitialFileName(lpszFileName ? lpszFileName : ""), m_dwFlags(dwFlags),
      m_strFilter(lpszFilter ? lpszFilter : ""), m_pParentWnd(pParentWnd)
{
}

CFileDialog::~CFileDialog() = default;

int CFileDialog::DoModal()
{
    m_strPathName.Empty();
    const int answer = g_handler(*this);
    if (answer != IDOK)
        m_strPathName.Empty();
    // Any answer other than IDOK is reported as IDCANCEL.
    return answer == IDOK ? IDOK : IDCANCEL;
}

CString CFileDialog::GetFileName() const { return NamePart(m_strPathName); }

CString CFileDialog::GetFileExt() const
{
    const CString name = GetFileName();
    // The last dot counts, and dots in folder names do not: "a.b/c.tar.gz" has extension "gz" and
    // title "c.tar".
    const int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const
{
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}
