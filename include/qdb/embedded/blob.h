#pragma once

#include "qdb/export.h"

/// @file
/// CQDBBlob, the byte buffer of a blob item.

/// CQDBBlob: an owned copy of some bytes, in which the record binding keeps a
/// blob column's value after the cursor has moved on. Copying duplicates the
/// bytes, so every object releases only its own buffer. Used by one thread at
/// a time.
class QDB_EXPORT CQDBBlob {
public:
    /// Empty.
    CQDBBlob() = default;
    /// @{
    /// Duplicates the bytes.
    CQDBBlob(const CQDBBlob &src);
    CQDBBlob &operator=(const CQDBBlob &src);
    /// @}
    /// Frees the bytes.
    virtual ~CQDBBlob();

    /// Holds a copy of n bytes from p (which may point into this blob's own
    /// bytes); NULL or 0 leaves the blob empty.
    void SetData(const unsigned char *p, unsigned int n);
    /// Frees the bytes; the blob is empty.
    void Clean();

    /// The bytes; NULL when empty.
    const unsigned char *GetData() const { return m_nSize > 0 ? m_pData : nullptr; }
    /// The number of bytes.
    unsigned int GetSize() const { return m_nSize; }

private:
    unsigned char *m_pData = nullptr;
    unsigned int m_nSize = 0;
};
