#pragma once

#include <vector>

#include "qdb/export.h"
#include "qdb/host/messagebox.h"
#include "qdb/host/string.h"
#include "qdb/host/types.h"

class CArchive;

// CObject: the base of serialisable objects and of the framework's
// collections. Serialize does nothing here; a derived class writes and reads
// its own members through the archive. Copying is left to derived classes.
// It holds no state, so threads are the derived class's concern.
class QDB_EXPORT CObject {
public:
    virtual ~CObject();

    virtual void Serialize(CArchive &ar);

protected:
    CObject() = default;
    CObject(const CObject &) = default;
    CObject &operator=(const CObject &) = default;
};

// CException: the base of the framework's exceptions, which are created with
// new and thrown by pointer. The handler that absorbs one releases it with
// Delete(), which frees it only when it auto-deletes (m_bAutoDelete), so an
// exception object that lives elsewhere can be thrown as well. One thread at
// a time.
class QDB_EXPORT CException : public CObject {
public:
    explicit CException(BOOL bAutoDelete = TRUE);
    ~CException() override;

    // Frees the exception when it auto-deletes; afterwards it must not be used.
    void Delete();

    // Copies the message (cut to nMaxError - 1 bytes, always terminated) and
    // returns TRUE, or returns FALSE with an empty text when there is none.
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT *pnHelpContext = nullptr);
    // Shows the message in a message box of style nType; without one, the
    // framework prompt nMessageID (0: "No error message is available.").
    // Returns the button pressed.
    virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0);

    BOOL m_bAutoDelete;
};

// CFile: the framework's file interface, as far as archives use it. The
// library only needs memory files (CMemFile); disk files are not offered.
// Seek raises by pointer, as the framework does. One thread at a time.
class QDB_EXPORT CFile : public CObject {
public:
    enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };

    ~CFile() override;

    virtual UINT Read(void *lpBuf, UINT nCount) = 0;
    virtual void Write(const void *lpBuf, UINT nCount) = 0;
    // Moves to lOff from nFrom and returns the new position; a position
    // before the start raises a CFileException.
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom) = 0;
    virtual void SetLength(ULONGLONG dwNewLen) = 0;
    virtual void Flush();
    virtual void Close();

    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }

    virtual ULONGLONG GetPosition() const = 0;
    virtual ULONGLONG GetLength() const = 0;

protected:
    CFile() = default;
};

// CMemFile: a file in memory that grows as it is written. It owns its bytes:
// the constructor over existing bytes copies them, and Detach hands the
// content to the caller. One thread at a time.
class QDB_EXPORT CMemFile : public CFile {
public:
    explicit CMemFile(UINT nGrowBytes = 1024);
    // A file holding a copy of nBufferSize bytes, positioned at its start.
    CMemFile(const BYTE *lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    ~CMemFile() override;
    CMemFile(const CMemFile &) = delete;
    CMemFile &operator=(const CMemFile &) = delete;

    UINT Read(void *lpBuf, UINT nCount) override;
    void Write(const void *lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    void SetLength(ULONGLONG dwNewLen) override;
    void Close() override;
    // Hands over the content in a block from malloc (the caller frees it with
    // free; nullptr when empty) and leaves the file empty.
    BYTE *Detach();

    ULONGLONG GetPosition() const override { return m_nPosition; }
    ULONGLONG GetLength() const override { return m_data.size(); }
    // The content, valid until the next write; GetLength() bytes.
    const BYTE *GetData() const { return m_data.data(); }

private:
    std::vector<BYTE> m_data;
    size_t m_nPosition = 0;
    UINT m_nGrowBytes;
};

// CArchive: the framework's binary stream over a file, in one direction
// (store or load). Values are little-endian at their own width; a count is
// two bytes below 0xFFFF, otherwise 0xFFFF and four bytes; a CString is its
// byte length (one byte below 255; 0xFF and two bytes below 0xFFFE; 0xFF,
// 0xFFFF and four bytes otherwise) followed by its bytes. The archive borrows
// its file, which must outlive it. Reading past the end raises a
// CArchiveException (by pointer, as the framework does). Values go straight
// to the file, so the file's content is complete after every operation. One
// thread at a time.
class QDB_EXPORT CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    CArchive(CFile *pFile, UINT nMode, int nBufSize = 4096, void *lpBuf = nullptr);
    ~CArchive();
    CArchive(const CArchive &) = delete;
    CArchive &operator=(const CArchive &) = delete;

    // Raw bytes: Read returns how many were there (no exception at the end).
    UINT Read(void *lpBuf, UINT nMax);
    void Write(const void *lpBuf, UINT nMax);
    void Flush();
    void Close();
    void Abort();

    void WriteCount(DWORD dwCount);
    DWORD ReadCount();

    // One overload per distinct C++ type (LONG is int, DWORD is unsigned).
    CArchive &operator<<(BYTE by);
    CArchive &operator<<(char ch);
    CArchive &operator<<(WORD w);
    CArchive &operator<<(short n);
    CArchive &operator<<(int n);
    CArchive &operator<<(unsigned n);
    CArchive &operator<<(LONGLONG n);
    CArchive &operator<<(ULONGLONG n);
    CArchive &operator<<(float f);
    CArchive &operator<<(double d);
    CArchive &operator<<(bool b);
    CArchive &operator<<(const CString &str);
    // A text literal is written as a CString (and not taken for a bool).
    CArchive &operator<<(const char *psz);

    CArchive &operator>>(BYTE &by);
    CArchive &operator>>(char &ch);
    CArchive &operator>>(WORD &w);
    CArchive &operator>>(short &n);
    CArchive &operator>>(int &n);
    CArchive &operator>>(unsigned &n);
    CArchive &operator>>(LONGLONG &n);
    CArchive &operator>>(ULONGLONG &n);
    CArchive &operator>>(float &f);
    CArchive &operator>>(double &d);
    CArchive &operator>>(bool &b);
    CArchive &operator>>(CString &str);

    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    CFile *GetFile() const { return m_pFile; }

private:
    void WriteRaw(const void *data, size_t size);
    void ReadExactly(void *data, size_t size);
    void RequireAvailable(ULONGLONG size) const;
    template <class T> CArchive &Put(T value);
    template <class T> CArchive &Get(T &value);

    CFile *m_pFile;
    UINT m_nMode;
};

// Raised by an archive used against its direction or read past its end.
class QDB_EXPORT CArchiveException : public CException {
public:
    enum { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };

    explicit CArchiveException(int cause = none);

    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT *pnHelpContext = nullptr) override;

    int m_cause;
};

// Raised by a file operation that cannot be done (such as a seek before the start).
class QDB_EXPORT CFileException : public CException {
public:
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    explicit CFileException(int cause = none);

    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT *pnHelpContext = nullptr) override;

    int m_cause;
};
