#pragma once

#include "qdb/binding/table.h"

namespace qdb_binding {

// Visits every registered item in the registry's own order (bucket by bucket,
// newest first within a bucket), the order that decides column order and bind
// order. The items are visited where they are, not copied; the next one is
// found before the visit, so a visit may remove the item it is given (as a
// walk with GetNextAssoc allows). Items is a QDBITEM_MAP, const or not: a
// visit of a non-const map may change the item's fields.
template <class Items, class Visit> void ForEachItem(Items &items, Visit visit)
{
    for (auto *pair = items.PGetFirstAssoc(); pair != nullptr;) {
        auto *next = items.PGetNextAssoc(pair);
        visit(pair->value);
        pair = next;
    }
}

} // namespace qdb_binding
