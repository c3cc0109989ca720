#pragma once

#include "qdb/export.h"
#include "qdb/host/object.h"
#include "qdb/host/string.h"
#include "qdb/host/types.h"

// CQDBException: the one error type of the embedded-database classes, the
// statement builder and the record binding. It carries an engine result code
// (passed on unchanged) or -1 for a fault the library detects itself, and a
// message.
//
// Raising convention: the raiser creates it with new (auto-delete TRUE) and
// throws the pointer; a handler catches CQDBException *, and releases it with
// Delete() when it absorbs the error. An exception belongs to the thread that
// caught it.
//
// Beside the code and the message, the exceptions the library raises carry
// what it knows of the failure: GetErrorDetail, GetExtendedErrorCode and
// GetErrorSql. The message and its table stay as they are.
class QDB_EXPORT CQDBException : public CException {
public:
    CQDBException();
    // The code is stored as the same 32 bits; a NULL message gives an empty one.
    CQDBException(unsigned int nErrorCode, const char *pszMessage, int bAutoDelete);
    /// As the constructor above, with what the library adds to its own raises:
    /// the extended result code, the detail and the SQL text (each NULL or 0
    /// when there is none), returned by GetExtendedErrorCode, GetErrorDetail
    /// and GetErrorSql.
    CQDBException(unsigned int nErrorCode, const char *pszMessage, int bAutoDelete, int nExtendedCode,
                  const char *pszDetail, const char *pszSql);
    // The copy has auto-delete TRUE whatever the source's flag is.
    CQDBException(const CQDBException &src);
    CQDBException &operator=(const CQDBException &) = delete;
    ~CQDBException() override;

    // Replaces the message by the text of the code's table row (code -1 keeps
    // the message) and copies it, cut so that it fits with its terminator and
    // no character of the ANSI code page is split. FALSE, with the buffer
    // untouched, for a code the table does not list or a buffer size of 0.
    BOOL GetErrorMessage(char *lpszError, UINT nMaxError, UINT *pnHelpContext = nullptr) override;
    // Shows the message in a message box with the given style and returns the
    // box's answer; without a message, the framework's "no error message"
    // prompt. The fallback id is not consulted.
    int ReportError(UINT nType = MB_OK, UINT nMessageID = 0) override;

    int GetLastErrorCode() const { return m_nErrorCode; }
    /// For an engine failure, the engine's extended result code, read with
    /// sqlite3_extended_errcode at the failing call (extended codes are never
    /// switched on, so GetLastErrorCode stays the primary code: 2067 here, 19
    /// there, for a UNIQUE constraint); 0 for a raise of the library's own.
    int GetExtendedErrorCode() const { return m_nExtendedErrorCode; }
    /// For an engine failure, the engine's own message, captured at the failing
    /// call before any rollback or detach ("no such table: nosuch"): UTF-8, but
    /// names and text the engine quotes from the SQL are the caller's bytes,
    /// unconverted. For a raise of the library's own (code -1, and the 0 of a
    /// text without a statement), the reason, in ASCII ("the connection is not
    /// open"). Empty for an exception the library did not raise.
    CString GetErrorDetail() const { return m_strErrorDetail; }
    /// The SQL text that failed, byte for byte as it reached the engine (the
    /// caller's text, or the statement the library built, with the values it
    /// placed into it); empty when no statement was concerned.
    CString GetErrorSql() const { return m_strErrorSql; }

    int m_nErrorCode;
    CString m_strErrorMessage;

private:
    int m_nExtendedErrorCode = 0;
    CString m_strErrorDetail;
    CString m_strErrorSql;
};
