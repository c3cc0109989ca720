/*
 * Supplies the exception classes' lifetime rules and message texts. An archive or file exception
 * maps its cause to a fixed English text, which CopyErrorText cuts to the caller's buffer.
 * ReportError asks GetErrorMessage for that text and passes it to AfxMessageBox, or a prompt id
 * when there is none.
 */
#include "qdb/host/object.h"

#include <cstring>

#include "host/error_text.h"

CObject::~CObject() = default;

void CObject::Serialize(CArchive &) {}

CException::CException(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}

CException::~CException() = default;

// Frees only objects created with bAutoDelete set, so it may be called on others without harm. The
// pointer must not be used afterwards.
void CException::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

// The base class has no text: it returns FALSE but still leaves an empty string and a zero help
// context.
BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT *pnHelpContext)
{
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    if (lpszError != nullptr && nMaxError > 0)
        lpszError[0] = '\0';
    return FALSE;
}

// nMessageID counts only when GetErrorMessage returns FALSE; 0 then selects the stock "no error"
// prompt.
int CException::ReportError(UINT nType, UINT nMessageID)
{
    char message[512];
    UINT helpContext = 0;
    if (GetErrorMessage(message, sizeof message, &helpContext))
        return AfxMessageBox(message, nType, helpContext);
    return AfxMessageBox(nMessageID == 0 ? AFX_IDP_NO_ERROR_AVAILABLE : nMessageID, nType, helpContext);
}

namespace {

// Returns string literals, so the pointer stays valid and is never null, even for an unlisted
// cause.
const char *ArchiveCauseText(int cause)
{
    switch (cause) {
    case CArchiveException::readOnly: return "An attempt was made to write to an archive opened for loading.";
    case CArchiveException::endOfFile: return "An attempt was made to read past the end of the archive.";
    case CArchiveException::writeOnly: return "An attempt was made to read from an archive opened for storing.";
    case CArchiveException::badIndex:
    case CArchiveException::badClass:
    case CArchiveException::badSchema: return "The archive holds data in an unexpected format.";
    default: return "An unexpected error occurred while using an archive.";
    }
}

const char *FileCauseText(int cause)
{
    switch (cause) {
    case CFileException::badSeek: return "An attempt was made to move before the start of the file.";
    case CFileException::endOfFile: return "An attempt was made to read past the end of the file.";
    default: return "An unexpected error occurred while using a file.";
    }
}

} // namespace

CArchiveException::CArchiveException(int cause) : m_cause(cause) {}

BOOL CArchiveException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT *pnHelpContext)
{
    return qdb_host::CopyErrorText(ArchiveCauseText(m_cause), lpszError, nMaxError, pnHelpContext);
}

CFileException::CFileException(int cause) : m_cause(cause) {}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT *pnHelpContext)
{
    return qdb_host::CopyErrorText(FileCauseText(m_cause), lpszError, nMaxError, pnHelpContext);
}
