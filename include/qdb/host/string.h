#pragma once

#include <cstdarg>
#include <string>

#include "qdb/export.h"
#include "qdb/host/types.h"

// CString: the framework's byte string, text in the process's ANSI code page.
// Value semantics; every position and length counts bytes. MakeUpper and
// MakeLower change single-byte letters only and step over double-byte
// characters of the ANSI code page.
class QDB_EXPORT CString {
public:
    CString() = default;
    CString(const char *psz);
    CString(const unsigned char *psz);
    CString(const char *pch, int nLength);
    CString(char ch, int nRepeat = 1);
    CString(const std::string &str) : m_str(str) {}
    CString(std::string &&str) noexcept : m_str(std::move(str)) {}

    int GetLength() const { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    char GetAt(int nIndex) const { return m_str[static_cast<size_t>(nIndex)]; }
    void SetAt(int nIndex, char ch) { m_str[static_cast<size_t>(nIndex)] = ch; }
    char operator[](int nIndex) const { return GetAt(nIndex); }
    operator const char *() const { return m_str.c_str(); }
    const char *GetString() const { return m_str.c_str(); }
    const std::string &str() const { return m_str; }

    CString &operator=(const char *psz);
    CString &operator=(char ch);
    CString &operator+=(const CString &str)
    {
        m_str += str.m_str;
        return *this;
    }
    CString &operator+=(const char *psz);
    CString &operator+=(char ch)
    {
        m_str += ch;
        return *this;
    }

    int Compare(const char *psz) const;
    int CompareNoCase(const char *psz) const;
    void MakeUpper();
    void MakeLower();
    void MakeReverse();

    void Format(const char *pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char *pszFormat, va_list args);
    void AppendFormat(const char *pszFormat, ...) __attribute__((format(printf, 2, 3)));

    void TrimLeft();
    void TrimRight();
    void Trim();
    void TrimLeft(char chTarget);
    void TrimRight(char chTarget);
    void TrimLeft(const char *pszTargets);
    void TrimRight(const char *pszTargets);

    CString Left(int nCount) const;
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Right(int nCount) const;
    int Find(char ch, int nStart = 0) const;
    int Find(const char *pszSub, int nStart = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char *pszCharSet) const;

    int Replace(char chOld, char chNew);
    int Replace(const char *pszOld, const char *pszNew);
    int Remove(char ch);
    int Insert(int nIndex, char ch);
    int Insert(int nIndex, const char *psz);
    int Delete(int nIndex, int nCount = 1);

    // The buffer holds at least nMinBufLength bytes plus a terminator; after
    // writing into it, ReleaseBuffer sets the length (-1: up to the first zero).
    char *GetBuffer(int nMinBufLength = 0);
    char *GetBufferSetLength(int nNewLength);
    void ReleaseBuffer(int nNewLength = -1);

private:
    std::string m_str;
};

QDB_EXPORT CString operator+(const CString &a, const CString &b);
QDB_EXPORT CString operator+(const CString &a, const char *b);
QDB_EXPORT CString operator+(const char *a, const CString &b);
QDB_EXPORT CString operator+(const CString &a, char b);
QDB_EXPORT CString operator+(char a, const CString &b);

inline bool operator==(const CString &a, const CString &b) { return a.str() == b.str(); }
inline bool operator==(const CString &a, const char *b) { return a.Compare(b) == 0; }
inline bool operator==(const char *a, const CString &b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString &a, const CString &b) { return !(a == b); }
inline bool operator!=(const CString &a, const char *b) { return !(a == b); }
inline bool operator!=(const char *a, const CString &b) { return !(a == b); }
inline bool operator<(const CString &a, const CString &b) { return a.Compare(b) < 0; }
inline bool operator<(const CString &a, const char *b) { return a.Compare(b) < 0; }
inline bool operator<(const char *a, const CString &b) { return b.Compare(a) > 0; }
inline bool operator>(const CString &a, const CString &b) { return a.Compare(b) > 0; }
inline bool operator>(const CString &a, const char *b) { return a.Compare(b) > 0; }
inline bool operator>(const char *a, const CString &b) { return b.Compare(a) < 0; }
inline bool operator<=(const CString &a, const CString &b) { return a.Compare(b) <= 0; }
inline bool operator<=(const CString &a, const char *b) { return a.Compare(b) <= 0; }
inline bool operator<=(const char *a, const CString &b) { return b.Compare(a) >= 0; }
inline bool operator>=(const CString &a, const CString &b) { return a.Compare(b) >= 0; }
inline bool operator>=(const CString &a, const char *b) { return a.Compare(b) >= 0; }
inline bool operator>=(const char *a, const CString &b) { return b.Compare(a) <= 0; }
