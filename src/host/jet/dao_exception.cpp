#include "qdb/host/dao.h"

#include "host/error_text.h"

CDaoException::CDaoException(long lErrorCode, const CString &strDescription) : m_pErrorInfo(&m_errorInfo)
{
    m_errorInfo.m_lErrorCode = lErrorCode;
    m_errorInfo.m_strSource = "DAO.Database";
    m_errorInfo.m_strDescription = strDescription;
}

CDaoException::~CDaoException() = default;

BOOL CDaoException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT *pnHelpContext)
{
    // The description may carry a table name in the ANSI code page: the cut
    // must not split one of its characters.
    return qdb_host::CopyErrorText(m_errorInfo.m_strDescription, lpszError, nMaxError, pnHelpContext);
}
