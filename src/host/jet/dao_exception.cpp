#include <cstring>

#include "qdb/host/dao.h"

CDaoException::CDaoException(long lErrorCode, const CString &strDescription) : m_pErrorInfo(&m_errorInfo)
{
    m_errorInfo.m_lErrorCode = lErrorCode;
    m_errorInfo.m_strSource = "DAO.Database";
    m_errorInfo.m_strDescription = strDescription;
}

CDaoException::~CDaoException() = default;

BOOL CDaoException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT *pnHelpContext)
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (!lpszError || nMaxError == 0)
        return FALSE;
    std::strncpy(lpszError, m_errorInfo.m_strDescription, nMaxError - 1);
    lpszError[nMaxError - 1] = '\0';
    return TRUE;
}
