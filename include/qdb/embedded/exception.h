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
class QDB_EXPORT CQDBException : public CException {
public:
    CQDBException();
    // The code is stored as the same 32 bits; a NULL message gives an empty one.
    CQDBException(unsigned int nErrorCode, const char *pszMessage, int bAutoDelete);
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

    int m_nErrorCode;
    CString m_strErrorMessage;
};
