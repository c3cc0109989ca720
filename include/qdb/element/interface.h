#pragma once

#include "qdb/element/types.h"
#include "qdb/export.h"
#include "qdb/host/string.h"

/// @file
/// IDBBind, an interface for element binders.

/// IDBBind: an abstract interface for element binders, for applications that
/// want to hold a binder through an interface of their own. Nothing in the
/// library implements or calls it; CDBBind does not derive from it. It holds no
/// data, so copying it copies nothing.
class QDB_EXPORT IDBBind {
public:
    /// @{
    /// Nothing to make, copy or assign.
    IDBBind() = default;
    IDBBind(const IDBBind &) {}
    IDBBind &operator=(const IDBBind &) { return *this; }
    /// @}
    /// Implementations are destroyed through the interface.
    virtual ~IDBBind();

    /// Registers one datum of an element: id, column, address of the caller's
    /// CString, status. TRUE when registered.
    virtual int RegisterElement(unsigned long nID, CString strColumn, void *pData, eELEMENTSTATUS eStatus) = 0;
    /// Records a new status for a registered element. TRUE when it was registered.
    virtual int ChangeElementStatus(unsigned long nID, eELEMENTSTATUS eStatus) = 0;
    /// Writes every pending element. TRUE when the whole batch ran.
    virtual int CommitElements() = 0;
};
