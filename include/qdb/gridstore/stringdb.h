#pragma once

#include "qdb/export.h"
#include "qdb/host/object.h"
#include "qdb/host/string.h"

// CStringDB: one cell of a grid-table store, holding its text. Cells are made
// and destroyed by CDBControl only; callers get pointers to them through
// CDBControl::GetStringDB and must not delete them.
class QDB_EXPORT CStringDB : public CObject {
public:
    CStringDB() = default;
    ~CStringDB() override;

    CString m_strText;
};
