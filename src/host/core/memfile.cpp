#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "qdb/host/object.h"

CFile::~CFile() = default;

void CFile::Flush() {}

void CFile::Close() {}

CMemFile::CMemFile(UINT nGrowBytes) : m_nGrowBytes(nGrowBytes) {}

CMemFile::CMemFile(const BYTE *lpBuffer, UINT nBufferSize, UINT nGrowBytes)
    : m_data(lpBuffer, lpBuffer + (lpBuffer != nullptr ? nBufferSize : 0)), m_nGrowBytes(nGrowBytes)
{
}

CMemFile::~CMemFile() = default;

UINT CMemFile::Read(void *lpBuf, UINT nCount)
{
    if (m_nPosition >= m_data.size() || nCount == 0)
        return 0;
    const size_t available = m_data.size() - m_nPosition;
    const size_t count = nCount < available ? nCount : available;
    std::memcpy(lpBuf, m_data.data() + m_nPosition, count);
    m_nPosition += count;
    return static_cast<UINT>(count);
}

void CMemFile::Write(const void *lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    const size_t end = m_nPosition + nCount;
    if (end > m_data.size()) {
        // Grow in whole steps of the file, and at least double, so that a long
        // stream written in small pieces is copied a bounded number of times
        // (reserve allocates exactly what it is asked for).
        if (end > m_data.capacity()) {
            size_t wanted = std::max(end, m_data.capacity() * 2);
            if (m_nGrowBytes > 0)
                wanted = (wanted + m_nGrowBytes - 1) / m_nGrowBytes * m_nGrowBytes;
            m_data.reserve(wanted);
        }
        m_data.resize(end); // a gap left by a seek past the end reads as zeros
    }
    std::memcpy(m_data.data() + m_nPosition, lpBuf, nCount);
    m_nPosition = end;
}

ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom)
{
    LONGLONG origin = 0;
    if (nFrom == current)
        origin = static_cast<LONGLONG>(m_nPosition);
    else if (nFrom == end)
        origin = static_cast<LONGLONG>(m_data.size());
    const LONGLONG position = origin + lOff;
    if (position < 0)
        throw new CFileException(CFileException::badSeek);
    m_nPosition = static_cast<size_t>(position);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG dwNewLen)
{
    m_data.resize(static_cast<size_t>(dwNewLen));
    if (m_nPosition > m_data.size())
        m_nPosition = m_data.size();
}

void CMemFile::Close()
{
    m_data.clear();
    m_data.shrink_to_fit();
    m_nPosition = 0;
}

BYTE *CMemFile::Detach()
{
    BYTE *block = nullptr;
    if (!m_data.empty()) {
        block = static_cast<BYTE *>(std::malloc(m_data.size()));
        if (block == nullptr)
            throw std::bad_alloc();
        std::memcpy(block, m_data.data(), m_data.size());
    }
    Close();
    return block;
}
