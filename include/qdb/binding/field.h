#pragma once

#include "qdb/export.h"
#include "qdb/host/string.h"

/// @file
/// CQDBField, a variable converted to and from text by its variant type.

/// The variant type codes (VARTYPE) that CQDBField converts.
enum : unsigned short {
    VT_I2 = 2,    ///< short
    VT_I4 = 3,    ///< LONG (32 bits)
    VT_R4 = 4,    ///< float
    VT_R8 = 5,    ///< double
    VT_BSTR = 8,  ///< CString
    VT_BOOL = 11, ///< bool, one byte
    VT_I1 = 16,   ///< char
    VT_UI1 = 17,  ///< unsigned char
    VT_UI2 = 18,  ///< unsigned short
    VT_UI4 = 19,  ///< DWORD (32 bits)
    VT_I8 = 20,   ///< __int64
    VT_UI8 = 21,  ///< ULONGLONG
    VT_INT = 22,  ///< int
    VT_UINT = 23, ///< unsigned int
};

/// A free-standing descriptor of one of the caller's variables that converts it
/// to and from text by its variant type: VT_I4 is a LONG and VT_UI4 a DWORD (32 bits),
/// VT_BSTR a CString, VT_BOOL a one-byte bool. It only points to the variable, which the
/// caller owns; a null pointer or an unknown type makes both conversions do nothing.
/// Copies share the variable. Not thread-safe, like the variable it points to.
class QDB_EXPORT CQDBField {
public:
    /// No variable.
    CQDBField() = default;
    /// @{
    /// Copies share the variable.
    CQDBField(const CQDBField &) = default;
    CQDBField &operator=(const CQDBField &) = default;
    /// @}

    /// Describes the variable pData of type vt under a name and a view index.
    void Init(const CString &strName, void *pData, const unsigned short &vt, const unsigned int &nViewIndex);
    /// Parses the text into the variable; text that does not start with a number gives 0.
    /// Numbers are read as the Windows runtime reads them, at its widths: a
    /// 32-bit value saturates at its limits.
    void SetValue(const CString &strValue);
    /// The variable as text: integers in decimal, reals as printf's `%f`, a
    /// bool as its byte; "" without a variable or for an unknown type.
    CString GetValue();

    /// The view index given to Init.
    unsigned int GetViewIndex();

    CString m_strName;             ///< the name given to Init
    unsigned int m_nViewIndex = 0; ///< the view index given to Init
    void *m_pData = nullptr;       ///< the caller's variable
    unsigned short m_vt = 0;       ///< its variant type
};
