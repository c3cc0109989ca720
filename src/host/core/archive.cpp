/*
 * Stores scalars and strings in a CFile, or loads them back, in an untagged little-endian stream.
 * The storing operators end in Put or WriteRaw and the loading ones in Get or ReadExactly, so a
 * reader has to ask for the same types in the same order as the writer. One archive works in one
 * direction, given by its mode, and use against that direction throws a CArchiveException
 * allocated with new. A storing archive over a plain CMemFile appends directly to its block while
 * the position is at the end; other writes go through the file's Write.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "qdb/host/codepage.h"
#include "qdb/host/object.h"

namespace {

// The archive's layout is little-endian whatever the machine's order.
template <class T> void ToLittleEndian(T value, unsigned char *bytes)
{
    // The WORD 0x1234 ends up as 34 12 on either kind of machine.
    std::memcpy(bytes, &value, sizeof value);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    std::reverse(bytes, bytes + sizeof value);
#endif
}

// Reverses the caller's buffer in place on a big-endian machine, so the bytes can be decoded once
// only.
template <class T> T FromLittleEndian(unsigned char *bytes)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    std::reverse(bytes, bytes + sizeof(T));
#endif
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// An escape value: a WORD of 0xFFFF says that a DWORD with the real count follows, so a count of
// exactly 0xFFFF needs the long form too.
constexpr WORD kLongCount = 0xFFFF;
constexpr BYTE kLongLength = 0xFF;
constexpr WORD kWideMarker = 0xFFFE; // a string written by a UTF-16 build follows

} // namespace

// The shortcut pointer is set only for an exact CMemFile. A derived class may write in its own
// way, and appending directly would go round that. The null test has to precede typeid, which
// throws on a dereferenced null pointer.
CArchive::CArchive(CFile *pFile, UINT nMode, int, void *)
    : m_pFile(pFile), m_nMode(nMode),
      m_pMemFile(pFile != nullptr && IsStoring() && typeid(*pFile) == typeid(CMemFile) ? static_cast<CMemFile *>(pFile)
                                                                                       : nullptr)
{
}

CArchive::~CArchive() = default;

// May return fewer bytes than asked for; ReadExactly turns that into an exception. A detached
// archive is reported as genericException, ahead of the direction error.
UINT CArchive::Read(void *lpBuf, UINT nMax)
{
    if (m_pFile == nullptr || IsStoring())
        throw new CArchiveException(m_pFile == nullptr ? CArchiveException::genericException
                                                       : CArchiveException::writeOnly);
    return m_pFile->Read(lpBuf, nMax);
}

void CArchive::Write(const void *lpBuf, UINT nMax) { WriteRaw(lpBuf, nMax); }

void CArchive::WriteRaw(const void *data, size_t size)
{
    // No check of file or direction is needed on this path: m_pMemFile is non-null only while the
    // archive is storing and still attached.
    if (m_pMemFile != nullptr && m_pMemFile->m_nPosition == m_pMemFile->m_nLength) {
        m_pMemFile->Append(data, size); // the common case: at the end, not through the virtual table
        return;
    }
    if (m_pFile == nullptr || IsLoading())
        throw new CArchiveException(m_pFile == nullptr ? CArchiveException::genericException
                                                       : CArchiveException::readOnly);
    m_pFile->Write(data, static_cast<UINT>(size));
}

// Needs an attached file. The position is tested first because a seek may have gone past the end,
// where the unsigned subtraction would wrap. With length 10 and position 4, a size of 6 passes and
// 7 throws.
void CArchive::RequireAvailable(ULONGLONG size) const
{
    const ULONGLONG length = m_pFile->GetLength();
    const ULONGLONG position = m_pFile->GetPosition();
    if (position > length || length - position < size)
        throw new CArchiveException(CArchiveException::endOfFile);
}

// A short read throws after the bytes that were there have been consumed, so the file position has
// moved.
void CArchive::ReadExactly(void *data, size_t size)
{
    if (Read(data, static_cast<UINT>(size)) != size)
        throw new CArchiveException(CArchiveException::endOfFile);
}

// Values go straight to the file, so there is nothing left to write on Flush.
void CArchive::Flush()
{
    if (m_pFile != nullptr && IsStoring())
        m_pFile->Flush();
}

void CArchive::Close()
{
    // Has to run while m_pFile is still set. The file itself is neither closed nor deleted; later
    // reads and writes through the archive throw genericException.
    Flush();
    m_pFile = nullptr;
    m_pMemFile = nullptr;
}

// Detaches without the flush that Close does; values already handed to the file stay there. Both
// pointers must go, since writing tests m_pMemFile before m_pFile.
void CArchive::Abort()
{
    m_pFile = nullptr;
    m_pMemFile = nullptr;
}

template <class T> CArchive &CArchive::Put(T value)
{
    unsigned char bytes[sizeof(T)];
    ToLittleEndian(value, bytes);
    if (m_pMemFile != nullptr && m_pMemFile->m_nPosition == m_pMemFile->m_nLength)
        m_pMemFile->Append(bytes, sizeof bytes); // of a known size: a store or two
    else
        WriteRaw(bytes, sizeof bytes);
    return *this;
}

// If the stream ends early, ReadExactly throws and value keeps what it held.
template <class T> CArchive &CArchive::Get(T &value)
{
    unsigned char bytes[sizeof(T)];
    ReadExactly(bytes, sizeof bytes);
    value = FromLittleEndian<T>(bytes);
    return *this;
}

// 0xFFFE is written as FE FF, while 0xFFFF becomes FF FF followed by FF FF 00 00.
void CArchive::WriteCount(DWORD dwCount)
{
    if (dwCount < kLongCount) {
        Put(static_cast<WORD>(dwCount));
    } else {
        Put(kLongCount);
        Put(dwCount);
    }
}

DWORD CArchive::ReadCount()
{
    WORD count;
    Get(count);
    if (count != kLongCount)
        return count;
    DWORD longCount;
    Get(longCount);
    return longCount;
}

CArchive &CArchive::operator<<(BYTE by) { return Put(by); }
CArchive &CArchive::operator<<(char ch) { return Put(ch); }
CArchive &CArchive::operator<<(WORD w) { return Put(w); }
CArchive &CArchive::operator<<(short n) { return Put(n); }
CArchive &CArchive::operator<<(int n) { return Put(n); }
CArchive &CArchive::operator<<(unsigned n) { return Put(n); }
CArchive &CArchive::operator<<(LONGLONG n) { return Put(n); }
CArchive &CArchive::operator<<(ULONGLONG n) { return Put(n); }
CArchive &CArchive::operator<<(float f) { return Put(f); }
CArchive &CArchive::operator<<(double d) { return Put(d); }
// Stored as one byte whatever the size of bool; loading takes every non-zero byte as true.
CArchive &CArchive::operator<<(bool b) { return Put(static_cast<BYTE>(b ? 1 : 0)); }

// Writes a length prefix of one, three or seven bytes, then the text without a terminator. Length
// 254 gives FE, length 300 gives FF 2C 01, and from 0xFFFE on the prefix is FF FF FF and a DWORD.
CArchive &CArchive::operator<<(const CString &str)
{
    const size_t length = static_cast<size_t>(str.GetLength());
    if (length < kLongLength) {
        Put(static_cast<BYTE>(length));
    } else {
        Put(kLongLength);
        // The bound is the marker and not kLongCount: a length of 0xFFFE in this field would be
        // read back as the sign of a UTF-16 string.
        if (length < kWideMarker) {
            Put(static_cast<WORD>(length));
        } else {
            Put(kLongCount);
            Put(static_cast<DWORD>(length));
        }
    }
    WriteRaw(str.GetString(), length);
    return *this;
}

CArchive &CArchive::operator<<(const char *psz) { return *this << CString(psz); }

CArchive &CArchive::operator>>(BYTE &by) { return Get(by); }
CArchive &CArchive::operator>>(char &ch) { return Get(ch); }
CArchive &CArchive::operator>>(WORD &w) { return Get(w); }
CArchive &CArchive::operator>>(short &n) { return Get(n); }
CArchive &CArchive::operator>>(int &n) { return Get(n); }
CArchive &CArchive::operator>>(unsigned &n) { return Get(n); }
CArchive &CArchive::operator>>(LONGLONG &n) { return Get(n); }
CArchive &CArchive::operator>>(ULONGLONG &n) { return Get(n); }
CArchive &CArchive::operator>>(float &f) { return Get(f); }
CArchive &CArchive::operator>>(double &d) { return Get(d); }

CArchive &CArchive::operator>>(bool &b)
{
    BYTE byte;
    Get(byte);
    b = byte != 0;
    return *this;
}

CArchive &CArchive::operator>>(CString &str)
{
    // The length prefix; a UTF-16 build marks its strings with 0xFFFE after
    // the first 0xFF and then writes the length again.
    bool wide = false;
    DWORD length;
    for (;;) {
        BYTE shortLength;
        Get(shortLength);
        if (shortLength < kLongLength) {
            length = shortLength;
            break;
        }
        WORD mediumLength;
        Get(mediumLength);
        if (mediumLength == kWideMarker) {
            wide = true;
            // The length starts over in its shortest form: three UTF-16 units are stored as FF FE
            // FF 03 and then six bytes.
            continue;
        }
        if (mediumLength < kLongCount) {
            length = mediumLength;
        } else {
            Get(length);
        }
        break;
    }
    // A damaged length must not make us allocate what the stream cannot hold.
    RequireAvailable(static_cast<ULONGLONG>(length) * (wide ? sizeof(WCHAR) : 1));
    if (!wide) {
        // Single-byte text is taken over as it is, with no code page conversion.
        std::string bytes(length, '\0');
        ReadExactly(bytes.data(), length);
        str = CString(std::move(bytes));
        return *this;
    }
    std::vector<WCHAR> units(length);
    ReadExactly(units.data(), length * sizeof(WCHAR));
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    for (WCHAR &unit : units)
        unit = static_cast<WCHAR>((unit >> 8) | (unit << 8));
#endif
    str.Empty();
    // WideCharToMultiByte fails on a length of 0, so an empty wide string stays with the Empty
    // above.
    if (length > 0) {
        // The first call only measures. As the length is passed explicitly, no terminator is
        // counted and zero units inside the text survive.
        const int needed =
            WideCharToMultiByte(CP_ACP, 0, units.data(), static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        std::string bytes(static_cast<size_t>(needed), '\0');
        WideCharToMultiByte(CP_ACP, 0, units.data(), static_cast<int>(length), bytes.data(), needed, nullptr, nullptr);
        str = CString(std::move(bytes));
    }
    return *this;
}
