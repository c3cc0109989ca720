#pragma once

#include <cstdint>
#include <vector>

#include "qdb/host/string.h"

/// @file
/// The types of the element binder: the element status and the records it keeps.

/// The status of a bound element; ERROR_ answers a status query for an id that
/// is not registered and is never stored by the binder itself.
enum eELEMENTSTATUS : std::int32_t {
    ORIGINAL = 0, ///< stored as it is: nothing to write
    ADD = 1,      ///< to be inserted
    MODIFIED = 2, ///< to be updated
    DELETED = 3,  ///< to be deleted (then unregistered)
    ERROR_ = 4    ///< not registered
};

/// One bound datum: the address of the caller's CString holding the value as
/// text (not owned) and the index of its column (stColumnINFO::nColumnIndex).
struct stElementData {
    const void *pData;          ///< the caller's CString
    unsigned char nColumnIndex; ///< the column's ordinal position
};

/// One element: its status and its data in the order they were registered.
struct stElementINFO {
    eELEMENTSTATUS eStatus;             ///< the element's status
    std::vector<stElementData> vecData; ///< its data, in registration order
};

/// One column of the bound table as the database file describes it.
struct stColumnINFO {
    int bRequired;              ///< kept, not consulted
    CString strName;            ///< upper-cased
    int nType;                  ///< DAO type code
    unsigned char nColumnIndex; ///< the field's ordinal position, low 8 bits
};
