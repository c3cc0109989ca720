#pragma once

#include "qdb/binding/table.h"

namespace qdb_binding {

// Visits every registered item in the registry's own order (bucket by bucket,
// newest first within a bucket), the order that decides column order and bind
// order. The item is a copy; the locals are reused, so short names cost no
// allocation per item.
template <class Visit> void ForEachItem(const QDBITEM_MAP &items, Visit visit)
{
    CString key;
    QDBITEM item;
    for (POSITION pos = items.GetStartPosition(); pos != nullptr;) {
        items.GetNextAssoc(pos, key, item);
        visit(item);
    }
}

} // namespace qdb_binding
