/*
 * Re-points each registered item at its stored column by upper-cased name; assigning through a key
 * already present keeps the walk valid.
 */
#include "columns.h"

#include "names.h"

namespace qdb_binding {

void MapItemsToColumns(QDBITEM_MAP &items, const ColumnMap &columns)
{
    CString key;
    QDBITEM item;
    for (POSITION pos = items.GetStartPosition(); pos != nullptr;) {
        items.GetNextAssoc(pos, key, item);
        int index;
        items[key].nFieldIndex = columns.Lookup(UpperCased(item.strName), index) ? index : -1;
    }
}

} // namespace qdb_binding
