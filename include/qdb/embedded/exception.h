#pragma once

#include "qdb/export.h"
#include "qdb/host/object.h"
#include "qdb/host/string.h"
#include "qdb/host/types.h"

/// @file
/// CQDBException, the error type of the embedded database, the statement
/// builder and the record binding.

/// CQDBException: the one error type of the embedded-database classes, the
/// statement builder and the record binding. It carries an engine result code
/// (passed on unchanged) or -1 for a fault the library detects itself, and a
/// message.
///
/// Raising convention: the raiser creates it with new (auto-delete TRUE) and
/// throws the pointer; a handler catches CQDBException *, and releases it with
/// Delete() when it absorbs the error. An exception belongs to the thread that
/// caught it. It derives from no standard exception, so
/// `catch (const std::exception &)` does not catch it:
/// @code
/// try {
///     db.ExecQuery("SELECT * FROM nosuch");
/// } catch (CQDBException *e) {
///     int code = e->GetLastErrorCode(); // 1
///     e->Delete();
/// }
/// @endcode
///
/// For an engine code, GetErrorMessage gives the library's own text for that
/// code, the same for every failure of that kind. What the library knows of
/// the failure itself comes beside it, in the exceptions the library raises:
/// GetErrorDetail (the engine's own message, or the reason of a refusal of
/// the library's), GetExtendedErrorCode and GetErrorSql. Each failure is told
/// to the diagnostics handler as well (qdb/diagnostics.h).
class QDB_EXPORT CQDBException : public CException {
public:
    /// Code 0 without a message.
    CQDBException();
    /// The code is stored as the same 32 bits; a NULL message gives an empty one.
    CQDBException(unsigned int nErrorCode, const char *pszMessage, int bAutoDelete);
    /// As the constructor above, with what the library adds to its own raises:
    /// the extended result code, the detail and the SQL text (each NULL or 0
    /// when there is none), returned by GetExtendedErrorCode, GetErrorDetail
    /// and GetErrorSql.
    CQDBException(unsigned int nErrorCode, const char *pszMessage, int bAutoDelete, int nExtendedCode,
                  const char *pszDetail, const char *pszSql);
    /// The copy has auto-delete TRUE whatever the source's flag is.
    CQDBException(const CQDBException &src);
    /// Not assignable.
    CQDBException &operator=(const CQDBException &) = delete;
    /// Released through Delete().
    ~CQDBException() override;

    /// Replaces the message by the text of the code's table row (code -1 keeps
    /// the message) and copies it, cut so that it fits with its terminator and
    /// no character of the ANSI code page is split. FALSE, with the buffer
    /// untouched, for a code the table does not list or a buffer size of 0.
    BOOL GetErrorMessage(char *lpszError, UINT nMaxError, UINT *pnHelpContext = nullptr) override;
    /// Shows the message in a message box with the given style and returns the
    /// box's answer; without a message, the framework's "no error message"
    /// prompt. The fallback id is not consulted.
    int ReportError(UINT nType = MB_OK, UINT nMessageID = 0) override;

    /// The code: -1 for the library's own checks, else the engine's result code.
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

    /// The code, as GetLastErrorCode answers it.
    int m_nErrorCode;
    /// The message as raised; GetErrorMessage replaces it by the table's text.
    CString m_strErrorMessage;

private:
    int m_nExtendedErrorCode = 0;
    CString m_strErrorDetail;
    CString m_strErrorSql;
};
