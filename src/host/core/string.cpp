/*
 * Implements CString on a std::string, with int lengths and positions that count bytes, not
 * characters. Most operations take a null text pointer as empty text, and searches return -1 when
 * nothing is found. The Format family ends in AppendFormatted, which builds the result apart from
 * the string being changed. Case changes and CompareNoCase share StartsDoubleByte, so that a trail
 * byte is never mistaken for a letter.
 */
#include "qdb/host/string.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "host/compare.h"
#include "qdb/host/codepage.h"

namespace {

// The framework's "I64" size prefix is the runtime's "ll".
std::string TranslateFormat(const char *format)
{
    std::string out;
    out.reserve(std::strlen(format) + 8);
    // Each pass copies one plain character or one whole % specification: "%08I64X" becomes
    // "%08llX", while "I64" outside a specification stays.
    for (const char *p = format; *p; ++p) {
        out += *p;
        if (*p != '%')
            continue;
        // Both signs are copied at once, or the second would be taken for the start of a
        // specification.
        if (p[1] == '%') {
            out += *++p;
            continue;
        }
        ++p;
        while (*p && std::strchr("-+ #0123456789.*", *p))
            out += *p++;
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            out += "ll";
            p += 3;
        }
        // The format ended inside a specification; the loop's own ++p would step over the
        // terminator.
        if (!*p)
            break;
        out += *p;
    }
    return out;
}

void AppendFormatted(std::string &target, const char *format, va_list args)
{
    // Most formats carry no "I64": they go to the runtime as they are, without a copy.
    std::string translated;
    if (std::strstr(format, "I64") != nullptr) {
        translated = TranslateFormat(format);
        format = translated.c_str();
    }
    char small[256];
    va_list copy;
    // vsnprintf uses up the list it is given, and args is needed again if the text does not fit.
    va_copy(copy, args);
    const int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    // A formatting error leaves target as it was.
    if (needed < 0)
        return;
    // The count excludes the terminator: 255 characters fit in the small buffer, 256 take the
    // second pass.
    if (static_cast<size_t>(needed) < sizeof small) {
        target.append(small, static_cast<size_t>(needed));
        return;
    }
    const size_t start = target.size();
    // One byte more than the text, for the terminator vsnprintf writes; the last resize drops it.
    target.resize(start + static_cast<size_t>(needed) + 1);
    std::vsnprintf(&target[start], static_cast<size_t>(needed) + 1, format, args);
    target.resize(start + static_cast<size_t>(needed));
}

// Letter case is ASCII only, whatever the process locale: the framework
// changes single-byte letters and leaves double-byte characters alone.
unsigned char UpperAscii(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }
unsigned char LowerAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// A lead byte with a trail byte after it starts a double-byte character.
bool StartsDoubleByte(const unsigned char *p) { return *p >= 0x80 && IsDBCSLeadByte(*p) && p[1] != '\0'; }

template <typename Change> void ChangeSingleByteLetters(std::string &text, Change change)
{
    auto *p = reinterpret_cast<unsigned char *>(&text[0]);
    for (const auto *end = p + text.size(); p < end; ++p) {
        if (StartsDoubleByte(p))
            ++p; // the trail byte may look like an ASCII letter
        else
            *p = change(*p);
    }
}

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

} // namespace

namespace qdb_host {

// Walks both texts a character at a time. A double-byte character counts as lead * 256 + trail, so
// 81 41 is 0x8141 and sorts after every single byte. Letters fold to lower case, which puts '_'
// (0x5F) before 'A', compared as 0x61.
int CompareNoCase(const char *a, const char *b)
{
    const auto *p = reinterpret_cast<const unsigned char *>(a);
    const auto *q = reinterpret_cast<const unsigned char *>(b);
    for (;;) {
        const bool wideP = StartsDoubleByte(p);
        const bool wideQ = StartsDoubleByte(q);
        const unsigned cp = wideP ? (p[0] << 8 | p[1]) : LowerAscii(*p);
        const unsigned cq = wideQ ? (q[0] << 8 | q[1]) : LowerAscii(*q);
        if (cp != cq)
            return cp < cq ? -1 : 1;
        // The two values are equal here, so zero means that both texts ended together.
        if (cp == 0)
            return 0;
        p += wideP ? 2 : 1;
        q += wideQ ? 2 : 1;
    }
}

} // namespace qdb_host

CString::CString(const char *psz) : m_str(psz ? psz : "") {}

CString::CString(const unsigned char *psz) : CString(reinterpret_cast<const char *>(psz)) {}

// Copies exactly nLength bytes, zero bytes included, so pch must have that many.
CString::CString(const char *pch, int nLength)
{
    if (pch && nLength > 0)
        m_str.assign(pch, static_cast<size_t>(nLength));
}

CString::CString(char ch, int nRepeat)
{
    if (nRepeat > 0)
        m_str.assign(static_cast<size_t>(nRepeat), ch);
}

CString &CString::operator=(const char *psz)
{
    if (psz)
        m_str.assign(psz);
    else
        m_str.clear();
    return *this;
}

CString &CString::operator=(char ch)
{
    m_str.assign(1, ch);
    return *this;
}

CString &CString::operator+=(const char *psz)
{
    if (psz)
        m_str.append(psz);
    return *this;
}

// Stops at the first zero byte, so text beyond an embedded zero does not count.
int CString::Compare(const char *psz) const { return std::strcmp(m_str.c_str(), psz ? psz : ""); }

int CString::CompareNoCase(const char *psz) const { return qdb_host::CompareNoCase(m_str.c_str(), psz ? psz : ""); }

void CString::MakeUpper() { ChangeSingleByteLetters(m_str, UpperAscii); }

void CString::MakeLower() { ChangeSingleByteLetters(m_str, LowerAscii); }

void CString::MakeReverse() { m_str.assign(m_str.rbegin(), m_str.rend()); }

void CString::Format(const char *pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

// Formats into a separate string first, so an argument may be this string's own text, as in
// s.Format("%s!", s.GetString()). After a formatting error the string is empty.
void CString::FormatV(const char *pszFormat, va_list args)
{
    std::string formatted;
    AppendFormatted(formatted, pszFormat, args);
    m_str.swap(formatted);
}

void CString::AppendFormat(const char *pszFormat, ...)
{
    // Formatted apart first: an argument may point into this string.
    std::string formatted;
    va_list args;
    va_start(args, pszFormat);
    AppendFormatted(formatted, pszFormat, args);
    va_end(args);
    m_str += formatted;
}

void CString::TrimLeft()
{
    size_t first = 0;
    while (first < m_str.size() && IsSpace(m_str[first]))
        ++first;
    m_str.erase(0, first);
}

void CString::TrimRight()
{
    size_t end = m_str.size();
    while (end > 0 && IsSpace(m_str[end - 1]))
        --end;
    m_str.resize(end);
}

void CString::Trim()
{
    // The right end goes first so that the erase at the front has fewer bytes to move.
    TrimRight();
    TrimLeft();
}

// When every byte matches, the search gives npos and erase removes the whole text.
void CString::TrimLeft(char chTarget) { m_str.erase(0, m_str.find_first_not_of(chTarget)); }

void CString::TrimRight(char chTarget)
{
    const size_t last = m_str.find_last_not_of(chTarget);
    m_str.resize(last == std::string::npos ? 0 : last + 1);
}

// A null or empty set trims nothing, since the first byte is then already outside the set.
void CString::TrimLeft(const char *pszTargets)
{
    m_str.erase(0, m_str.find_first_not_of(pszTargets ? pszTargets : ""));
}

void CString::TrimRight(const char *pszTargets)
{
    const size_t last = m_str.find_last_not_of(pszTargets ? pszTargets : "");
    m_str.resize(last == std::string::npos ? 0 : last + 1);
}

CString CString::Left(int nCount) const
{
    if (nCount <= 0)
        return CString();
    // substr clips a count beyond the end, so a large nCount gives the whole text.
    return CString(m_str.substr(0, static_cast<size_t>(nCount)));
}

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }

// A negative start becomes 0 without shortening the count: Mid(-2, 3) gives the first three bytes.
// Mid(3, 10) of "hello" gives "lo".
CString CString::Mid(int nFirst, int nCount) const
{
    if (nFirst < 0)
        nFirst = 0;
    // Also keeps substr from throwing on a start beyond the end.
    if (nFirst >= GetLength() || nCount <= 0)
        return CString();
    return CString(m_str.substr(static_cast<size_t>(nFirst), static_cast<size_t>(nCount)));
}

CString CString::Right(int nCount) const
{
    if (nCount <= 0)
        return CString();
    // Without this the subtraction below would wrap for a count above the length.
    if (nCount >= GetLength())
        return *this;
    return CString(m_str.substr(m_str.size() - static_cast<size_t>(nCount)));
}

int CString::Find(char ch, int nStart) const
{
    if (nStart < 0 || nStart >= GetLength())
        return -1;
    const size_t at = m_str.find(ch, static_cast<size_t>(nStart));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const char *pszSub, int nStart) const
{
    // Unlike the search for a char, a start equal to the length is allowed; an empty pszSub is
    // found there.
    if (!pszSub || nStart < 0 || nStart > GetLength())
        return -1;
    const size_t at = m_str.find(pszSub, static_cast<size_t>(nStart));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const
{
    const size_t at = m_str.rfind(ch);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::FindOneOf(const char *pszCharSet) const
{
    const size_t at = m_str.find_first_of(pszCharSet ? pszCharSet : "");
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Replace(char chOld, char chNew)
{
    int count = 0;
    for (char &c : m_str) {
        if (c == chOld) {
            c = chNew;
            ++count;
        }
    }
    return count;
}

// Scans the original text and builds the result in out, so replacements are not searched again:
// "aa" to "a" turns "aaa" into "aa" with a count of 1. As m_str changes only at the final swap,
// both arguments may point into it.
int CString::Replace(const char *pszOld, const char *pszNew)
{
    // An empty search text would match without moving from forward, and the loop would not end.
    if (!pszOld || !*pszOld)
        return 0;
    const size_t oldLength = std::strlen(pszOld);
    const std::string replacement = pszNew ? pszNew : "";
    std::string out;
    int count = 0;
    size_t from = 0;
    for (size_t at; (at = m_str.find(pszOld, from, oldLength)) != std::string::npos; from = at + oldLength) {
        out.append(m_str, from, at - from);
        out += replacement;
        ++count;
    }
    if (count) {
        out.append(m_str, from, std::string::npos);
        m_str.swap(out);
    }
    return count;
}

int CString::Remove(char ch)
{
    const size_t before = m_str.size();
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return static_cast<int>(before - m_str.size());
}

int CString::Insert(int nIndex, char ch) { return Insert(nIndex, CString(ch).GetString()); }

// Positions outside the text are clamped: a negative one inserts at the front, one that is too
// large appends. Returns the new length.
int CString::Insert(int nIndex, const char *psz)
{
    if (nIndex < 0)
        nIndex = 0;
    if (nIndex > GetLength())
        nIndex = GetLength();
    m_str.insert(static_cast<size_t>(nIndex), psz ? psz : "");
    return GetLength();
}

int CString::Delete(int nIndex, int nCount)
{
    if (nIndex < 0)
        nIndex = 0;
    // A count that reaches past the end is clipped by erase.
    if (nCount > 0 && nIndex < GetLength())
        m_str.erase(static_cast<size_t>(nIndex), static_cast<size_t>(nCount));
    return GetLength();
}

// Growing pads with zero bytes and counts them in the length until ReleaseBuffer sets it. The
// pointer holds only until the string is next changed.
char *CString::GetBuffer(int nMinBufLength)
{
    if (nMinBufLength > GetLength())
        m_str.resize(static_cast<size_t>(nMinBufLength));
    return &m_str[0];
}

char *CString::GetBufferSetLength(int nNewLength)
{
    m_str.resize(static_cast<size_t>(nNewLength < 0 ? 0 : nNewLength));
    return &m_str[0];
}

// A negative length means up to the first zero byte: after GetBuffer(100) and writing "abc", the
// length becomes 3. Other values are taken as given.
void CString::ReleaseBuffer(int nNewLength)
{
    if (nNewLength < 0)
        nNewLength = static_cast<int>(std::strlen(m_str.c_str()));
    m_str.resize(static_cast<size_t>(nNewLength));
}

CString operator+(const CString &a, const CString &b) { return CString(a.str() + b.str()); }
CString operator+(const CString &a, const char *b) { return CString(a.str() + (b ? b : "")); }
// The null test is needed because std::string cannot be joined with a null pointer.
CString operator+(const char *a, const CString &b) { return CString((a ? a : "") + b.str()); }
CString operator+(const CString &a, char b) { return CString(a.str() + b); }
CString operator+(char a, const CString &b) { return CString(std::string(1, a) + b.str()); }
