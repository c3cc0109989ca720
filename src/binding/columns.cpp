#include "columns.h"

#include "item_walk.h"
#include "names.h"

namespace qdb_binding {

void MapItemsToColumns(QDBITEM_MAP &items, const ColumnMap &columns)
{
    ForEachItem(items, [&columns](QDBITEM &item) {
        int index;
        item.nFieldIndex = columns.Lookup(UpperCased(item.strName), index) ? index : -1;
    });
}

} // namespace qdb_binding
