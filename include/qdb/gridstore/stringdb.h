#pragma once

#include "qdb/export.h"
#include "qdb/host/object.h"
#include "qdb/host/string.h"

/// @file
/// CStringDB, one cell of a grid-table store.

/// CStringDB: one cell of a grid-table store, holding its text. Cells are made
/// and destroyed by CDBControl only; callers get pointers to them through
/// CDBControl::GetStringDB and must not delete them.
class QDB_EXPORT CStringDB : public CObject {
public:
    /// An empty cell.
    CStringDB() = default;
    /// Destroyed by its control (or a derived control that replaces cells).
    ~CStringDB() override;

    /// The cell's text, as stored: bytes passed through unchanged.
    CString m_strText;
};
