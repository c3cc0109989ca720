#pragma once

#include "qdb/export.h"

// CQDBBlob: an owned copy of some bytes, in which the record binding keeps a
// blob column's value after the cursor has moved on. Copying duplicates the
// bytes, so every object releases only its own buffer. Used by one thread at
// a time.
class QDB_EXPORT CQDBBlob {
public:
    CQDBBlob() = default;
    CQDBBlob(const CQDBBlob &src);
    CQDBBlob &operator=(const CQDBBlob &src);
    virtual ~CQDBBlob();

    // Holds a copy of n bytes from p; NULL or 0 leaves the blob empty.
    void SetData(const unsigned char *p, unsigned int n);
    void Clean();

    // NULL when empty.
    const unsigned char *GetData() const { return m_nSize > 0 ? m_pData : nullptr; }
    unsigned int GetSize() const { return m_nSize; }

private:
    unsigned char *m_pData = nullptr;
    unsigned int m_nSize = 0;
};
