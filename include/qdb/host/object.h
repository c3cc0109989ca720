#pragma once

#include <vector>

#include "qdb/export.h"
#include "qdb/host/messagebox.h"
#include "qdb/host/string.h"
#include "qdb/host/types.h"

class CArchive;

/// @file
/// The framework's object base, its exceptions, and the archive that
/// serialises objects into memory files.

/// CObject: the base of serialisable objects and of the framework's
/// collections. Serialize does nothing here; a derived class writes and reads
/// its own members through the archive. Copying is left to derived classes.
/// It holds no state, so threads are the derived class's concern.
class QDB_EXPORT CObject {
public:
    /// Objects are destroyed through their base.
    virtual ~CObject();

    /// Writes the object's members into the archive when it stores
    /// (ar.IsStoring()), reads them when it loads; does nothing here. A bound
    /// table stores a QDBITEM_OBJECT item as the bytes this writes.
    virtual void Serialize(CArchive &ar);

protected:
    /// @{
    /// Only derived classes make, copy and assign objects.
    CObject() = default;
    CObject(const CObject &) = default;
    CObject &operator=(const CObject &) = default;
    /// @}
};

/// CException: the base of the framework's exceptions, which are created with
/// new and thrown by pointer. The handler that absorbs one releases it with
/// Delete(), which frees it only when it auto-deletes (m_bAutoDelete), so an
/// exception object that lives elsewhere can be thrown as well. One thread at
/// a time. None of them derives from std::exception: catch the pointer
/// (`catch (CException *e)`), since `catch (const std::exception &)` does not
/// see them.
class QDB_EXPORT CException : public CObject {
public:
    /// An exception that Delete frees (bAutoDelete TRUE) or leaves alone.
    explicit CException(BOOL bAutoDelete = TRUE);
    /// Release through Delete(), not delete, unless you made the object yourself.
    ~CException() override;

    /// Frees the exception when it auto-deletes; afterwards it must not be used.
    void Delete();

    /// Copies the message (cut to nMaxError - 1 bytes, always terminated) and
    /// returns TRUE, or returns FALSE with an empty text when there is none.
    /// The help context, when asked for, is 0.
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT *pnHelpContext = nullptr);
    /// Shows the message in a message box of style nType; without one, the
    /// framework prompt nMessageID (0: "No error message is available.").
    /// Returns the button pressed.
    virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0);

    /// Whether Delete frees the object.
    BOOL m_bAutoDelete;
};

/// CFile: the framework's file interface, as far as archives use it. The
/// library only needs memory files (CMemFile); disk files are not offered.
/// Seek raises by pointer, as the framework does. One thread at a time.
class QDB_EXPORT CFile : public CObject {
public:
    /// Where Seek counts from: the start, the current position or the end.
    enum SeekPosition {
        begin = 0x0,   ///< From the start.
        current = 0x1, ///< From the current position.
        end = 0x2      ///< From the end.
    };

    /// Files are destroyed through their base.
    ~CFile() override;

    /// Reads up to nCount bytes at the position and returns how many were there.
    virtual UINT Read(void *lpBuf, UINT nCount) = 0;
    /// Writes nCount bytes at the position, growing the file as needed.
    virtual void Write(const void *lpBuf, UINT nCount) = 0;
    /// Moves to lOff from nFrom and returns the new position; a position
    /// before the start raises a CFileException.
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom) = 0;
    /// Cuts or extends the file to dwNewLen bytes.
    virtual void SetLength(ULONGLONG dwNewLen) = 0;
    /// Writes out what is buffered; does nothing here.
    virtual void Flush();
    /// Closes the file; does nothing here.
    virtual void Close();

    /// Moves to the start.
    void SeekToBegin() { Seek(0, begin); }
    /// Moves to the end and returns the length.
    ULONGLONG SeekToEnd() { return Seek(0, end); }

    /// The position, in bytes from the start.
    virtual ULONGLONG GetPosition() const = 0;
    /// The length in bytes.
    virtual ULONGLONG GetLength() const = 0;

protected:
    /// Only derived classes make files.
    CFile() = default;
};

/// CMemFile: a file in memory that grows as it is written. It owns its bytes:
/// the constructor over existing bytes copies them, and Detach hands the
/// content to the caller. One thread at a time.
class QDB_EXPORT CMemFile : public CFile {
public:
    /// An empty file; nGrowBytes rounds up the room it grows by.
    explicit CMemFile(UINT nGrowBytes = 1024);
    /// A file holding a copy of nBufferSize bytes, positioned at its start.
    CMemFile(const BYTE *lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    /// Frees the bytes.
    ~CMemFile() override;
    /// @{
    /// Not copyable.
    CMemFile(const CMemFile &) = delete;
    CMemFile &operator=(const CMemFile &) = delete;
    /// @}

    /// As CFile's: Read stops at the end; Write past the end grows the file
    /// (a gap left by a seek past the end reads as zeros); Seek before the
    /// start raises a CFileException; SetLength keeps the position within the
    /// file; Close empties the file.
    /// @{
    UINT Read(void *lpBuf, UINT nCount) override;
    void Write(const void *lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    void SetLength(ULONGLONG dwNewLen) override;
    void Close() override;
    /// @}
    /// Hands over the content in a block from malloc (the caller frees it with
    /// free; nullptr when empty) and leaves the file empty.
    BYTE *Detach();

    /// @{
    /// As CFile's.
    ULONGLONG GetPosition() const override { return m_nPosition; }
    ULONGLONG GetLength() const override { return m_data.size(); }
    /// @}
    /// The content, valid until the next write; GetLength() bytes.
    const BYTE *GetData() const { return m_data.data(); }

private:
    std::vector<BYTE> m_data;
    size_t m_nPosition = 0;
    UINT m_nGrowBytes;
};

/// CArchive: the framework's binary stream over a file, in one direction
/// (store or load). Values are little-endian at their own width; a count is
/// two bytes below 0xFFFF, otherwise 0xFFFF and four bytes; a CString is its
/// byte length (one byte below 255; 0xFF and two bytes below 0xFFFE; 0xFF,
/// 0xFFFF and four bytes otherwise) followed by its bytes. The archive borrows
/// its file, which must outlive it. Reading past the end raises a
/// CArchiveException (by pointer, as the framework does). Values go straight
/// to the file, so the file's content is complete after every operation. One
/// thread at a time. Bytes written by the Windows framework read back the
/// same, and a string that a UTF-16 build of it wrote is converted to the
/// ANSI code page.
class QDB_EXPORT CArchive {
public:
    /// The direction, and flags accepted for the framework's signature.
    enum Mode {
        store = 0,            ///< Writes values into the file.
        load = 1,             ///< Reads values from the file.
        bNoFlushOnDelete = 2, ///< Accepted; values are never held back.
        bNoByteSwap = 4       ///< Accepted; the layout is always little-endian.
    };

    /// An archive over pFile in the direction of nMode (store or load). The
    /// buffer arguments are accepted for the framework's signature.
    CArchive(CFile *pFile, UINT nMode, int nBufSize = 4096, void *lpBuf = nullptr);
    /// Leaves the file as it is.
    ~CArchive();
    /// @{
    /// Not copyable.
    CArchive(const CArchive &) = delete;
    CArchive &operator=(const CArchive &) = delete;
    /// @}

    /// Raw bytes: Read returns how many were there (no exception at the end).
    /// Reading from a storing archive, writing to a loading one, or either
    /// after Close raises a CArchiveException.
    /// @{
    UINT Read(void *lpBuf, UINT nMax);
    void Write(const void *lpBuf, UINT nMax);
    /// @}
    /// Flushes the file of a storing archive.
    void Flush();
    /// Flushes, then lets go of the file; the archive can no longer be used.
    void Close();
    /// Lets go of the file without flushing.
    void Abort();

    /// A count in the framework's form (two bytes, or 0xFFFF and four).
    /// @{
    void WriteCount(DWORD dwCount);
    DWORD ReadCount();
    /// @}

    /// Stores a value in the layout described above and returns the archive.
    /// One overload per distinct C++ type (LONG is int, DWORD is unsigned); a
    /// bool is one byte.
    /// @{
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
    /// @}
    /// A text literal is written as a CString (and not taken for a bool).
    CArchive &operator<<(const char *psz);

    /// Loads a value stored by the matching operator<<; reading past the end,
    /// or a string longer than what is left, raises a CArchiveException.
    /// @{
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
    /// @}

    /// The direction.
    /// @{
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    /// @}
    /// The file; nullptr after Close or Abort.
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

/// Raised by an archive used against its direction or read past its end.
class QDB_EXPORT CArchiveException : public CException {
public:
    /// The causes, as the framework numbers them: readOnly for a write to a
    /// loading archive, writeOnly for a read from a storing one, endOfFile for
    /// a read past the end, genericException for an archive without a file.
    enum { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };

    /// An exception of the given cause (auto-delete TRUE).
    explicit CArchiveException(int cause = none);

    /// A sentence describing the cause; always TRUE.
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT *pnHelpContext = nullptr) override;

    /// The cause.
    int m_cause;
};

/// Raised by a file operation that cannot be done (such as a seek before the start).
class QDB_EXPORT CFileException : public CException {
public:
    /// The causes, as the framework numbers them: badSeek for a seek before
    /// the start; the others are not raised by the memory file.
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

    /// An exception of the given cause (auto-delete TRUE).
    explicit CFileException(int cause = none);

    /// A sentence describing the cause; always TRUE.
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT *pnHelpContext = nullptr) override;

    /// The cause.
    int m_cause;
};
