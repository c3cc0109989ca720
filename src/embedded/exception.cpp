#include "qdb/embedded/exception.h"

#include <cstring>

#include "qdb/host/codepage.h"
#include "raise.h"

namespace {

// The library's own texts for the engine's primary result codes; they replace
// the engine's texts.
const char *TableMessage(int code)
{
    static const char *const kPrimary[] = {
        "Succeeded.",
        "Query error. (or missing database)",
        "Internal error.",
        "Access permission denied.",
        "Callback routine requested an abort.",
        "The database file is locked.",
        "A table in the database is locked.",
        "Memory allocation failed.",
        "Attempt to write a readonly database.",
        "Operation terminated.",
        "Some kind of disk I/O error occurred.",
        "The database disk image is malformed.",
        "Table(or record) not found.",
        "Insertion failed because database is full.",
        "Unable to open the database file.",
        "Database lock protocol error.",
        "Database is empty.",
        "The database schema changed.",
        "Too much data for one row.",
        "Abort due to contraint violation.",
        "Data type mismatch.",
        "Library used incorrectly.",
        "Uses OS features not supported on host.",
        "Authorization denied.",
        "Auxiliary database format error.",
        "Parameter bind out of range.",
        "File opened that is not a database file.",
    };
    if (code >= 0 && code < static_cast<int>(sizeof kPrimary / sizeof kPrimary[0]))
        return kPrimary[code];
    if (code == 100)
        return "Fetch Done. (Another row ready)";
    if (code == 101)
        return "Fetch Done. (Finished executing)";
    return nullptr;
}

// Bytes of the character starting at text[0] in the ANSI code page.
size_t CharacterLength(const unsigned char *text, bool utf8)
{
    if (text[0] < 0x80)
        return 1;
    if (utf8) {
        size_t length = text[0] >= 0xF0 ? 4 : text[0] >= 0xE0 ? 3 : text[0] >= 0xC0 ? 2 : 1;
        for (size_t i = 1; i < length; ++i)
            if ((text[i] & 0xC0) != 0x80)
                return i;
        return length;
    }
    return IsDBCSLeadByte(text[0]) && text[1] != 0 ? 2 : 1;
}

// Copies as many whole characters of text as fit in size - 1 bytes, and the
// terminator.
void CopyWholeCharacters(char *buffer, UINT size, const CString &text)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.GetString());
    const size_t total = static_cast<size_t>(text.GetLength());
    const bool utf8 = AfxGetAnsiCodePage() == CP_UTF8;
    size_t kept = 0;
    while (kept < total) {
        size_t next = kept + CharacterLength(bytes + kept, utf8);
        if (next > size - 1)
            break;
        kept = next;
    }
    std::memcpy(buffer, bytes, kept);
    buffer[kept] = '\0';
}

} // namespace

CQDBException::CQDBException() : CException(TRUE), m_nErrorCode(0) {}

CQDBException::CQDBException(unsigned int nErrorCode, const char *pszMessage, int bAutoDelete)
    : CException(bAutoDelete), m_nErrorCode(static_cast<int>(nErrorCode)), m_strErrorMessage(pszMessage)
{
}

CQDBException::CQDBException(const CQDBException &src)
    : CException(TRUE), m_nErrorCode(src.m_nErrorCode), m_strErrorMessage(src.m_strErrorMessage)
{
}

CQDBException::~CQDBException() = default;

BOOL CQDBException::GetErrorMessage(char *lpszError, UINT nMaxError, UINT *pnHelpContext)
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (m_nErrorCode != -1) {
        const char *text = TableMessage(m_nErrorCode);
        m_strErrorMessage = text ? text : "Unknown error occured.";
        if (!text)
            return FALSE;
    }
    if (nMaxError == 0)
        return FALSE;
    CopyWholeCharacters(lpszError, nMaxError, m_strErrorMessage);
    return TRUE;
}

int CQDBException::ReportError(UINT nType, UINT)
{
    char message[2048] = {};
    UINT helpContext = 0;
    if (GetErrorMessage(message, sizeof message, &helpContext))
        return AfxMessageBox(message, nType, helpContext);
    return AfxMessageBox(AFX_IDP_NO_ERROR_AVAILABLE, nType, helpContext);
}

namespace qdb_embedded {

void RaiseQDB(int code, const char *message)
{
    throw new CQDBException(static_cast<unsigned int>(code), message, TRUE);
}

} // namespace qdb_embedded
