#include "qdb/embedded/blob.h"

#include <cstring>
#include <new>

#include "embedded/raise.h"

CQDBBlob::CQDBBlob(const CQDBBlob &src) { SetData(src.m_pData, src.m_nSize); }

CQDBBlob &CQDBBlob::operator=(const CQDBBlob &src)
{
    if (this != &src)
        SetData(src.m_pData, src.m_nSize);
    return *this;
}

CQDBBlob::~CQDBBlob() { Clean(); }

void CQDBBlob::SetData(const unsigned char *p, unsigned int n)
try {
    // The copy is made before the old buffer goes, so p may point into it.
    unsigned char *copy = nullptr;
    if (p && n > 0) {
        copy = new unsigned char[n];
        std::memcpy(copy, p, n);
    }
    Clean();
    m_pData = copy;
    m_nSize = copy ? n : 0;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

void CQDBBlob::Clean()
{
    delete[] m_pData;
    m_pData = nullptr;
    m_nSize = 0;
}
