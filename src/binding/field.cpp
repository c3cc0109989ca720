// CQDBField: one variable converted to and from text by its variant type.
#include "qdb/binding/field.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "embedded/raise.h"
#include "host/runtime_numbers.h"
#include "qdb/host/types.h"

namespace {

// The Windows runtime's parsers, at its widths: atoi and atol give 32 bits and
// saturate (qdb_host::Atol32), strtoul gives 32 bits (a minus sign negates,
// overflow gives the maximum), _atoi64 gives 64 bits and saturates. Text
// without a number gives 0.
using qdb_host::Atol32;

// Works by hand in 64 bits because unsigned long is 64 bits wide here. Parsing stops at the first
// character that is not a digit, so "12ab" gives 12.
DWORD Strtoul32(const char *text)
{
    // The cast matters: bytes above 127 may be negative as plain char, which isspace and isdigit
    // do not accept.
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    uint64_t magnitude = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        magnitude = magnitude * 10 + static_cast<unsigned>(*text - '0');
        // Checked after every digit, so magnitude stays far below the 64-bit limit however long
        // the text is. The return skips the negation below: "-5000000000" gives 4294967295, not a
        // negated value.
        if (magnitude > UINT32_MAX)
            return UINT32_MAX;
    }
    const auto value = static_cast<DWORD>(magnitude);
    // Unsigned wrap-around: "-1" becomes 0 - 1 = 4294967295.
    return negative ? static_cast<DWORD>(0u - value) : value;
}

__int64 Atoi64(const char *text) { return std::strtoll(text, nullptr, 10); }

// The cast is unchecked, so m_vt must name the real type of the variable behind pData.
template <class T> T &Variable(void *pData) { return *static_cast<T *>(pData); }

// Narrower signed types widen to 64 bits with their value unchanged, so one format serves them
// all.
CString Signed(__int64 value)
{
    CString text;
    text.Format("%lld", value);
    return text;
}

CString Unsigned(ULONGLONG value)
{
    CString text;
    text.Format("%llu", value);
    return text;
}

CString Real(double value, const char *format)
{
    CString text;
    text.Format(format, value);
    return text;
}

} // namespace

// Keeps only the pointer: the variable stays the caller's and must outlive every SetValue and
// GetValue. The name is copied first, so running out of memory there leaves the other members as
// they were.
void CQDBField::Init(const CString &strName, void *pData, const unsigned short &vt, const unsigned int &nViewIndex)
try {
    m_strName = strName;
    m_pData = pData;
    m_vt = vt;
    m_nViewIndex = nViewIndex;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

// A null pointer or an unlisted type leaves everything untouched, without an error.
void CQDBField::SetValue(const CString &strValue)
try {
    if (m_pData == nullptr)
        return;
    const char *text = strValue;
    switch (m_vt) {
    // Parsed at 32 bits, then cut to the low 16: "70000" stores 4464.
    case VT_I2: Variable<short>(m_pData) = static_cast<short>(Atol32(text)); break;
    case VT_I4: Variable<LONG>(m_pData) = Atol32(text); break;
    case VT_R4: Variable<float>(m_pData) = static_cast<float>(std::strtod(text, nullptr)); break;
    case VT_R8: Variable<double>(m_pData) = std::strtod(text, nullptr); break;
    case VT_BSTR: Variable<CString>(m_pData) = strValue; break;
    // Only a nonzero number counts as true; the word "true" holds no number and stores 0.
    case VT_BOOL: Variable<unsigned char>(m_pData) = Atol32(text) != 0 ? 1 : 0; break;
    // The text is read as a number, not as a character: "65" stores the byte 65, which is 'A'.
    case VT_I1: Variable<char>(m_pData) = static_cast<char>(Atol32(text)); break;
    case VT_UI1: Variable<unsigned char>(m_pData) = static_cast<unsigned char>(Strtoul32(text)); break;
    case VT_UI2: Variable<unsigned short>(m_pData) = static_cast<unsigned short>(Strtoul32(text)); break;
    case VT_UI4: Variable<DWORD>(m_pData) = Strtoul32(text); break;
    case VT_I8: Variable<__int64>(m_pData) = Atoi64(text); break;
    case VT_UI8: Variable<ULONGLONG>(m_pData) = static_cast<ULONGLONG>(Atoi64(text)); break;
    case VT_INT: Variable<int>(m_pData) = Atol32(text); break;
    case VT_UINT: Variable<unsigned int>(m_pData) = Strtoul32(text); break;
    default: break;
    }
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

CString CQDBField::GetValue()
try {
    if (m_pData == nullptr)
        return CString();
    switch (m_vt) {
    case VT_I2: return Signed(Variable<short>(m_pData));
    case VT_I4: return Signed(Variable<LONG>(m_pData));
    case VT_R4: return Real(Variable<float>(m_pData), "%f");
    case VT_R8: return Real(Variable<double>(m_pData), "%lf");
    case VT_BSTR: return Variable<CString>(m_pData);
    // The byte itself, so a bool holding something other than 0 or 1 shows as it is.
    case VT_BOOL: return Unsigned(Variable<unsigned char>(m_pData));
    // Read as signed char so that the byte 0xFF shows as -1 even where plain char is unsigned.
    case VT_I1: return Signed(Variable<signed char>(m_pData));
    case VT_UI1: return Unsigned(Variable<unsigned char>(m_pData));
    case VT_UI2: return Unsigned(Variable<unsigned short>(m_pData));
    case VT_UI4: return Unsigned(Variable<DWORD>(m_pData));
    case VT_I8: return Signed(Variable<__int64>(m_pData));
    case VT_UI8: return Unsigned(Variable<ULONGLONG>(m_pData));
    case VT_INT: return Signed(Variable<int>(m_pData));
    case VT_UINT: return Unsigned(Variable<unsigned int>(m_pData));
    default: return CString();
    }
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

unsigned int CQDBField::GetViewIndex() { return m_nViewIndex; }
