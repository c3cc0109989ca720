// The registry of data items: registration, look-ups and the reset of the variables.
#include <new>

#include "failure.h"
#include "item_walk.h"
#include "names.h"
#include "host/compare.h"
#include "embedded/raise.h"
#include "qdb/binding/table.h"

using qdb_binding::ForEachItem;

namespace {

// Writes the reset value of the item's type; objects, and unknown types, are left as they are.
void ResetVariable(const QDBITEM &item)
{
    switch (item.eType) {
    case QDBITEM_BOOL:
    case QDBITEM_CHAR: *static_cast<char *>(item.pData) = 0; break;
    case QDBITEM_SHORT: *static_cast<short *>(item.pData) = 0; break;
    case QDBITEM_INT:
    case QDBITEM_LONG: *static_cast<int *>(item.pData) = 0; break;
    case QDBITEM_INT64: *static_cast<__int64 *>(item.pData) = 0; break;
    case QDBITEM_FLOAT: *static_cast<float *>(item.pData) = 0.0f; break;
    case QDBITEM_DOUBLE: *static_cast<double *>(item.pData) = 0.0; break;
    case QDBITEM_STRING: static_cast<CString *>(item.pData)->Empty(); break;
    case QDBITEM_BLOB: static_cast<CQDBBlob *>(item.pData)->Clean(); break;
    default: break;
    }
}

// The first item, in the walk's order, whose name equals name without regard to case.
bool FindItemNoCase(const QDBITEM_MAP &items, const CString &name, QDBITEM &found)
{
    CString key;
    for (POSITION pos = items.GetStartPosition(); pos != nullptr;) {
        items.GetNextAssoc(pos, key, found);
        if (qdb_host::EqualNoCase(found.strName, name))
            return true;
    }
    return false;
}

} // namespace

void CQDBTable::RegisterDataItem(const CString &strName, QDBITEM_TYPE eType, void *pData)
try {
    if (strName.IsEmpty() || pData == nullptr)
        return;
    QDBITEM item;
    item.strName = qdb_binding::UpperCased(strName);
    item.eType = eType;
    item.nItemIndex = m_mapItem.GetCount();
    item.pData = pData;
    // A name registered again keeps its place in the walk.
    m_mapItem.SetAt(item.strName, item);
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

void CQDBTable::ClearItem() { m_mapItem.RemoveAll(); }

void CQDBTable::CheckDataItems()
{
    if (m_mapItem.IsEmpty())
        qdb_binding::RaiseOwn("CQDBTable::CheckDataItems", "DATA ITEM is not registered. (0 items)");
}

void CQDBTable::ClearAllDataItems()
{
    if (!IsDBLoaded())
        return;
    CheckDataItems();
    // A reset that raises ends the walk quietly at that item.
    qdb_binding::SilencingFailures([this] {
        ForEachItem(m_mapItem, [](const QDBITEM &item) {
            if (item.pData != nullptr)
                ResetVariable(item);
        });
    });
}

QDBITEM_TYPE CQDBTable::GetItemType(CString strName)
try {
    QDBITEM item;
    return IsDBLoaded() && FindItemNoCase(m_mapItem, strName, item) ? item.eType : QDBITEM_NONE;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

int CQDBTable::GetItemIndex(CString strName)
try {
    QDBITEM item;
    return IsDBLoaded() && FindItemNoCase(m_mapItem, strName, item) ? item.nItemIndex : -1;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

void CQDBTable::GetItemMap(QDBITEM_MAP &map)
try {
    map.RemoveAll();
    if (IsDBLoaded())
        ForEachItem(m_mapItem, [&map](const QDBITEM &item) { map.SetAt(item.strName, item); });
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

int CQDBTable::GetItemCount()
{
    CheckDataItems();
    return m_mapItem.GetCount();
}
