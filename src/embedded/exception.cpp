/*
 * Holds a failure's code with its texts and turns the code into words for the user. Code -1 shows
 * the message given at construction; other codes are looked up in a fixed table, so their raisers
 * can pass a null message. ReportError shows what GetErrorMessage yields, or the framework's stock
 * text when it yields none. RaiseNoMemory throws such an exception even when no memory is left for
 * a new one.
 */
#include "qdb/embedded/exception.h"

#include <new>

#include <sqlite3.h>

#include "host/error_text.h"
#include "embedded/raise.h"

namespace {

// The library's own texts for the engine's primary result codes; they replace
// the engine's texts.
const char *TableMessage(int code)
{
    // The index is the code itself, so the order is fixed: code 5 gives "The database file is
    // locked." and code 26 the last row. A row added or dropped in the middle would shift the
    // later texts.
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
    // SQLITE_ROW and SQLITE_DONE lie too far beyond the last row, 26, to be part of the table. An
    // extended code such as 261 matches nothing and ends in null.
    if (code == 100)
        return "Fetch Done. (Another row ready)";
    if (code == 101)
        return "Fetch Done. (Finished executing)";
    return nullptr;
}

} // namespace

CQDBException::CQDBException() : CException(TRUE), m_nErrorCode(0) {}

// The code travels unsigned: -1 arrives as 4294967295, and the cast brings back the -1 that
// GetErrorMessage tests for.
CQDBException::CQDBException(unsigned int nErrorCode, const char *pszMessage, int bAutoDelete)
    : CException(bAutoDelete), m_nErrorCode(static_cast<int>(nErrorCode)), m_strErrorMessage(pszMessage)
{
}

CQDBException::CQDBException(unsigned int nErrorCode, const char *pszMessage, int bAutoDelete, int nExtendedCode,
                             const char *pszDetail, const char *pszSql)
    : CException(bAutoDelete), m_nErrorCode(static_cast<int>(nErrorCode)), m_strErrorMessage(pszMessage),
      m_nExtendedErrorCode(nExtendedCode), m_strErrorDetail(pszDetail), m_strErrorSql(pszSql)
{
}

// The copy has auto-delete on even when its source, like RaiseNoMemory's reserve, has it off.
CQDBException::CQDBException(const CQDBException &src)
    : CException(TRUE), m_nErrorCode(src.m_nErrorCode), m_strErrorMessage(src.m_strErrorMessage),
      m_nExtendedErrorCode(src.m_nExtendedErrorCode), m_strErrorDetail(src.m_strErrorDetail),
      m_strErrorSql(src.m_strErrorSql)
{
}

CQDBException::~CQDBException() = default;

BOOL CQDBException::GetErrorMessage(char *lpszError, UINT nMaxError, UINT *pnHelpContext)
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (m_nErrorCode == -1)
        return qdb_host::CopyErrorText(m_strErrorMessage, lpszError, nMaxError, nullptr);
    const char *text = TableMessage(m_nErrorCode);
    // The text goes to the caller from the table itself: keeping it in the
    // object needs memory, which may be what ran out.
    try {
        m_strErrorMessage = text ? text : "Unknown error occured.";
    } catch (const std::bad_alloc &) {
    }
    // For an unknown code the caller's buffer is not written; the fallback text goes into the
    // object alone, and FALSE makes ReportError show the stock text.
    return text ? qdb_host::CopyErrorText(text, lpszError, nMaxError, nullptr) : FALSE;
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

void RaiseNoMemory()
{
    qdb_diagnostics::TellError({QDBDIAG_EMBEDDED, "allocation"}, SQLITE_NOMEM, SQLITE_NOMEM, "out of memory", nullptr);
    // Without memory for a new exception a reserved one is thrown; it does
    // not delete itself, so the handler's Delete leaves it in place.
    static CQDBException reserve(SQLITE_NOMEM, nullptr, FALSE);
    // The nothrow form yields null when memory is out, which selects the reserve; a plain new
    // would throw std::bad_alloc instead.
    CQDBException *e = new (std::nothrow) CQDBException(SQLITE_NOMEM, nullptr, TRUE);
    throw e ? e : &reserve;
}

} // namespace qdb_embedded
