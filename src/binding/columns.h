#pragma once

#include "qdb/binding/table.h"

namespace qdb_binding {

// The columns of a stored table by name: the upper-cased name of each to its
// index, so that items (upper-cased when registered) find their columns.
typedef CMap<CString, const char *, int, int> ColumnMap;

// Gives every item the index of the column of its name, and -1 to an item
// whose column the table lacks (whose reads then raise "Out of range. (Field
// Index)"). The item set stays as it is: only the indexes change.
void MapItemsToColumns(QDBITEM_MAP &items, const ColumnMap &columns);

} // namespace qdb_binding
