#pragma once

#include <cstdint>
#include <vector>

#include "qdb/host/string.h"

// The status of a bound element; ERROR_ answers a status query for an id that
// is not registered and is never stored by the binder itself.
enum eELEMENTSTATUS : std::int32_t { ORIGINAL = 0, ADD = 1, MODIFIED = 2, DELETED = 3, ERROR_ = 4 };

// One bound datum: the address of the caller's CString holding the value as
// text (not owned) and the index of its column (stColumnINFO::nColumnIndex).
struct stElementData {
    const void *pData;
    unsigned char nColumnIndex;
};

// One element: its status and its data in the order they were registered.
struct stElementINFO {
    eELEMENTSTATUS eStatus;
    std::vector<stElementData> vecData;
};

// One column of the bound table as the database file describes it.
struct stColumnINFO {
    int bRequired;              // kept, not consulted
    CString strName;            // upper-cased
    int nType;                  // DAO type code
    unsigned char nColumnIndex; // the field's ordinal position, low 8 bits
};
