/*
 * Keeps a file's content in one malloc block with a length, a capacity and a position. The
 * position may lie past the length; reading there yields nothing, and writing there fills the gap
 * with zeros. Detach gives the block away, so it has to remain one that free accepts.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "qdb/host/object.h"

CFile::~CFile() = default;

void CFile::Flush() {}

void CFile::Close() {}

CMemFile::CMemFile(UINT nGrowBytes) : m_nGrowBytes(nGrowBytes) {}

CMemFile::CMemFile(const BYTE *lpBuffer, UINT nBufferSize, UINT nGrowBytes) : m_nGrowBytes(nGrowBytes)
{
    if (lpBuffer != nullptr && nBufferSize > 0) {
        MakeRoom(nBufferSize);
        std::memcpy(m_pData, lpBuffer, nBufferSize);
        m_nLength = nBufferSize;
    }
}

CMemFile::~CMemFile() { std::free(m_pData); }

// Takes the end offset needed, not the number of extra bytes. Capacity at least doubles, then is
// rounded up to a multiple of m_nGrowBytes: capacity 1024, end 1025 and step 1000 give 2048, then
// 3000.
void CMemFile::MakeRoom(size_t end)
{
    if (end <= m_nCapacity)
        return;
    size_t wanted = std::max(end, m_nCapacity * 2);
    if (m_nGrowBytes > 0)
        wanted = (wanted + m_nGrowBytes - 1) / m_nGrowBytes * m_nGrowBytes;
    // The result is kept apart because a failed realloc leaves the old block valid; m_pData must
    // still point to it when bad_alloc is thrown.
    auto *grown = static_cast<BYTE *>(std::realloc(m_pData, wanted));
    if (grown == nullptr)
        throw std::bad_alloc();
    m_pData = grown;
    m_nCapacity = wanted;
}

UINT CMemFile::Read(void *lpBuf, UINT nCount)
{
    // Also keeps the subtraction below from wrapping after a seek past the end.
    if (m_nPosition >= m_nLength || nCount == 0)
        return 0;
    const size_t available = m_nLength - m_nPosition;
    const size_t count = nCount < available ? nCount : available;
    std::memcpy(lpBuf, m_pData + m_nPosition, count);
    m_nPosition += count;
    return static_cast<UINT>(count);
}

void CMemFile::Write(const void *lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    if (m_nPosition == m_nLength) {
        Append(lpBuf, nCount);
        return;
    }
    // Length 10, position 8 and 5 bytes give end 13: two bytes are overwritten and three added.
    const size_t end = m_nPosition + nCount;
    if (end > m_nLength) {
        MakeRoom(end);
        // A gap left by a seek past the end reads as zeros.
        if (m_nPosition > m_nLength)
            std::memset(m_pData + m_nLength, 0, m_nPosition - m_nLength);
        m_nLength = end;
    }
    std::memcpy(m_pData + m_nPosition, lpBuf, nCount);
    m_nPosition = end;
}

ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom)
{
    LONGLONG origin = 0;
    if (nFrom == current)
        origin = static_cast<LONGLONG>(m_nPosition);
    else if (nFrom == end)
        origin = static_cast<LONGLONG>(m_nLength);
    const LONGLONG position = origin + lOff;
    // Thrown before the position changes. A target past the end is allowed and does not alter the
    // length.
    if (position < 0)
        throw new CFileException(CFileException::badSeek);
    m_nPosition = static_cast<size_t>(position);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG dwNewLen)
{
    // Shrinking keeps the block and pulls the position back to the new end; growing leaves the
    // position alone.
    const auto length = static_cast<size_t>(dwNewLen);
    if (length > m_nLength) {
        MakeRoom(length);
        std::memset(m_pData + m_nLength, 0, length - m_nLength);
    }
    m_nLength = length;
    if (m_nPosition > m_nLength)
        m_nPosition = m_nLength;
}

// Discards the content, leaving an empty file that can be written again.
void CMemFile::Close()
{
    std::free(m_pData);
    m_pData = nullptr;
    m_nLength = 0;
    m_nCapacity = 0;
    m_nPosition = 0;
}

// The caller must free the block. An empty file returns null, and any spare block is released
// here.
BYTE *CMemFile::Detach()
{
    // The content's own block goes to the caller (a block from malloc, as promised).
    BYTE *block = m_nLength != 0 ? m_pData : nullptr;
    if (block == nullptr)
        std::free(m_pData);
    m_pData = nullptr;
    m_nLength = 0;
    m_nCapacity = 0;
    m_nPosition = 0;
    return block;
}
