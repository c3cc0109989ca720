#pragma once

#include "qdb/export.h"
#include "qdb/host/string.h"

// The variant type codes (VARTYPE) that CQDBField converts.
enum : unsigned short {
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
};

// A free-standing descriptor of one of the caller's variables that converts it
// to and from text by its variant type: VT_I4 is a LONG and VT_UI4 a DWORD (32 bits),
// VT_BSTR a CString, VT_BOOL a one-byte bool. It only points to the variable, which the
// caller owns; a null pointer or an unknown type makes both conversions do nothing.
// Copies share the variable. Not thread-safe, like the variable it points to.
class QDB_EXPORT CQDBField {
public:
    CQDBField() = default;
    CQDBField(const CQDBField &) = default;
    CQDBField &operator=(const CQDBField &) = default;

    void Init(const CString &strName, void *pData, const unsigned short &vt, const unsigned int &nViewIndex);
    // Parses the text into the variable; text that does not start with a number gives 0.
    void SetValue(const CString &strValue);
    CString GetValue();

    unsigned int GetViewIndex();

    CString m_strName;
    unsigned int m_nViewIndex = 0;
    void *m_pData = nullptr;
    unsigned short m_vt = 0;
};
