#pragma once

#include "qdb/host/string.h"

/// @file
/// The data items of a bound table: their types, the item record and the view alias.

/// The types of the caller's variables that a bound table reads and writes.
/// The value decides the column type of created tables, how a column is read
/// into the variable and written from it, and what ClearAllDataItems resets it to.
enum QDBITEM_TYPE : int {
    QDBITEM_NONE = 0,    ///< no type: neither read nor written
    QDBITEM_BOOL = 1,    ///< bool, one byte
    QDBITEM_CHAR = 2,    ///< char, signed 8-bit
    QDBITEM_SHORT = 3,   ///< short
    QDBITEM_INT = 4,     ///< int
    QDBITEM_LONG = 5,    ///< LONG (32-bit); bind a C++ long as QDBITEM_INT64
    QDBITEM_INT64 = 6,   ///< __int64
    QDBITEM_FLOAT = 7,   ///< float
    QDBITEM_DOUBLE = 8,  ///< double
    QDBITEM_STRING = 9,  ///< CString in the ANSI code page, stored as UTF-8
    QDBITEM_OBJECT = 10, ///< a CObject stored as the bytes of its own Serialize
    QDBITEM_BLOB = 11,   ///< CQDBBlob
};

/// One registered data item. pData is the caller's variable, which the registry
/// only points to: the caller owns it and keeps it alive while it is registered.
/// Copying a QDBITEM shares the variable.
struct QDBITEM {
    CString strName;                   ///< column name, upper-cased at registration
    int nFieldIndex = -1;              ///< column index in the stored table, set by CheckAllFields
    QDBITEM_TYPE eType = QDBITEM_NONE; ///< the variable's type
    int nItemIndex = -1;               ///< number of items registered before this one
    void *pData = nullptr;             ///< the caller's variable
};

/// How a field is headed in the views of a bound table.
struct QDBALIAS_ITEM {
    CString strAlias;        ///< heading, upper-cased when stored
    bool bAliasOnly = false; ///< true: shown only under a usable alias, else left out
};
