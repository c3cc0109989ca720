#pragma once

#include "failure.h"
#include "object_payload.h"
#include "embedded/raise.h"
#include "qdb/binding/table.h"

namespace qdb_binding {

// Copies the current row of a result into the table's bound variables, the
// items. Row is any reader with the cursor's typed getters (GetValueInt64,
// GetValueDouble, GetValueText, GetValueBlob), which raise "Out of range.
// (Field Index)" for a column the row lacks. True when every item was loaded;
// false when the file is not open or a read failed (shown to the user, as
// ReportingFailures shows it). Not a member of CQDBTable, so that no
// instantiation over an internal reader is part of the exported class.
template <class Row> bool LoadItems(CQDBTable &table, const QDBITEM_MAP &items, Row &row)
{
    if (!table.IsDBLoaded())
        return false;
    table.CheckDataItems();
    table.ClearAllDataItems();
    return ReportingFailures([&] {
        CString key;
        QDBITEM item;
        for (POSITION pos = items.GetStartPosition(); pos != nullptr;) {
            items.GetNextAssoc(pos, key, item);
            if (item.pData == nullptr)
                RaiseOwn("CQDBTable::Move", "Null data item found.");
            const int column = item.nFieldIndex;
            switch (item.eType) {
            case QDBITEM_BOOL: *static_cast<unsigned char *>(item.pData) = row.GetValueInt64(column) != 0; break;
            case QDBITEM_CHAR: *static_cast<char *>(item.pData) = static_cast<char>(row.GetValueInt64(column)); break;
            case QDBITEM_SHORT:
                *static_cast<short *>(item.pData) = static_cast<short>(row.GetValueInt64(column));
                break;
            case QDBITEM_INT:
            case QDBITEM_LONG: *static_cast<int *>(item.pData) = static_cast<int>(row.GetValueInt64(column)); break;
            case QDBITEM_INT64: *static_cast<__int64 *>(item.pData) = row.GetValueInt64(column); break;
            case QDBITEM_FLOAT:
                *static_cast<float *>(item.pData) = static_cast<float>(row.GetValueDouble(column));
                break;
            case QDBITEM_DOUBLE: *static_cast<double *>(item.pData) = row.GetValueDouble(column); break;
            case QDBITEM_STRING: *static_cast<CString *>(item.pData) = row.GetValueText(column); break;
            case QDBITEM_OBJECT:
            case QDBITEM_BLOB: {
                int size = 0;
                const void *bytes = row.GetValueBlob(column, size);
                if (bytes == nullptr || size < 1)
                    break;
                if (item.eType == QDBITEM_BLOB)
                    static_cast<CQDBBlob *>(item.pData)
                        ->SetData(static_cast<const unsigned char *>(bytes), static_cast<unsigned int>(size));
                else
                    LoadObject(*static_cast<CObject *>(item.pData), bytes, size);
                break;
            }
            default: break;
            }
        }
    });
}

} // namespace qdb_binding
