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
/// code, the same for every failure of that kind.
class QDB_EXPORT CQDBException : public CException {
public:
    /// Code 0 without a message.
    CQDBException();
    /// The code is stored as the same 32 bits; a NULL message gives an empty one.
    CQDBException(unsigned int nErrorCode, const char *pszMessage, int bAutoDelete);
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

    /// The code, as GetLastErrorCode answers it.
    int m_nErrorCode;
    /// The message as raised; GetErrorMessage replaces it by the table's text.
    CString m_strErrorMessage;
};
