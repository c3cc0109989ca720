#pragma once

#include <cstdarg>
#include <string>

#include "qdb/export.h"
#include "qdb/host/types.h"

/// @file
/// CString, the framework's byte string, and its operators.

/// CString: the framework's byte string, text in the process's ANSI code page.
/// Value semantics; every position and length counts bytes. MakeUpper and
/// MakeLower change single-byte letters only and step over double-byte
/// characters of the ANSI code page. A NULL `const char *` argument counts as
/// the empty text wherever one is taken. One thread at a time per object.
class QDB_EXPORT CString {
public:
    /// The empty text; a copy of a zero-terminated text (NULL gives the empty
    /// text); the first nLength bytes of pch (none when nLength is below 1);
    /// ch repeated nRepeat times; the bytes of a std::string.
    /// @{
    CString() = default;
    CString(const char *psz);
    CString(const unsigned char *psz);
    CString(const char *pch, int nLength);
    CString(char ch, int nRepeat = 1);
    CString(const std::string &str) : m_str(str) {}
    CString(std::string &&str) noexcept : m_str(std::move(str)) {}
    /// @}

    /// The length in bytes; whether it is 0; emptying. GetAt, SetAt and
    /// operator[] take a byte index from 0 that is not checked (an index
    /// outside 0 .. GetLength() - 1 is the caller's error). The text pointers
    /// (the conversion, GetString, str) stay valid until the string changes.
    /// @{
    int GetLength() const { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    char GetAt(int nIndex) const { return m_str[static_cast<size_t>(nIndex)]; }
    void SetAt(int nIndex, char ch) { m_str[static_cast<size_t>(nIndex)] = ch; }
    char operator[](int nIndex) const { return GetAt(nIndex); }
    operator const char *() const { return m_str.c_str(); }
    const char *GetString() const { return m_str.c_str(); }
    const std::string &str() const { return m_str; }
    /// @}

    /// A NULL text assigns or appends the empty text.
    /// @{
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
    /// @}

    /// Byte-wise comparison, as strcmp: below 0, 0 or above 0.
    int Compare(const char *psz) const;
    /// As Compare, with the ASCII letters compared without regard to case;
    /// a double-byte character of the ANSI code page compares as itself.
    int CompareNoCase(const char *psz) const;
    /// MakeUpper and MakeLower change the ASCII letters only, whatever the
    /// process locale, and step over double-byte characters (whose trail byte
    /// may look like a letter). MakeReverse reverses the bytes.
    /// @{
    void MakeUpper();
    void MakeLower();
    void MakeReverse();
    /// @}

    /// Format and FormatV replace the text, AppendFormat appends to it, as
    /// printf formats; `I64` is taken as the framework's size prefix of a
    /// 64-bit integer (`%I64d` as `%lld`). An argument may point into this
    /// string. GCC checks the arguments as printf's, so `%I64d` draws a
    /// format warning there: `%lld` is the portable form.
    /// @{
    void Format(const char *pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char *pszFormat, va_list args);
    void AppendFormat(const char *pszFormat, ...) __attribute__((format(printf, 2, 3)));
    /// @}

    /// Without an argument, white space (as isspace tells it) is removed;
    /// otherwise the one character, or every character of the set.
    /// @{
    void TrimLeft();
    void TrimRight();
    void Trim();
    void TrimLeft(char chTarget);
    void TrimRight(char chTarget);
    void TrimLeft(const char *pszTargets);
    void TrimRight(const char *pszTargets);
    /// @}

    /// Left: the first nCount bytes; Mid: from nFirst (a negative start counts
    /// as 0), all or nCount bytes; Right: the last nCount bytes. A count below
    /// 1 or a start past the end gives the empty text; a count past the end
    /// gives what there is. Bytes, so a double-byte character can be cut.
    /// @{
    CString Left(int nCount) const;
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Right(int nCount) const;
    /// @}

    /// The byte index of the first match at or after nStart (of the last one
    /// for ReverseFind; of any byte of the set for FindOneOf), or -1 when
    /// there is none or nStart lies outside the text.
    /// @{
    int Find(char ch, int nStart = 0) const;
    int Find(const char *pszSub, int nStart = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char *pszCharSet) const;
    /// @}

    /// Replace and Remove return how many occurrences they replaced or
    /// removed (an empty or NULL pszOld replaces nothing; a NULL pszNew
    /// removes). Insert and Delete return the new length; an index before the
    /// start counts as 0, one past the end inserts at the end or deletes
    /// nothing.
    /// @{
    int Replace(char chOld, char chNew);
    int Replace(const char *pszOld, const char *pszNew);
    int Remove(char ch);
    int Insert(int nIndex, char ch);
    int Insert(int nIndex, const char *psz);
    int Delete(int nIndex, int nCount = 1);
    /// @}

    /// The buffer holds at least nMinBufLength bytes plus a terminator; after
    /// writing into it, ReleaseBuffer sets the length (-1: up to the first zero).
    /// GetBufferSetLength makes the text exactly nNewLength bytes long first.
    /// @{
    char *GetBuffer(int nMinBufLength = 0);
    char *GetBufferSetLength(int nNewLength);
    void ReleaseBuffer(int nNewLength = -1);
    /// @}

private:
    std::string m_str;
};

/// `+` joins two texts, or a text and one byte, into a new CString (a NULL
/// text joins as the empty text). The comparisons are byte-wise, as Compare.
/// @{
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
/// @}
