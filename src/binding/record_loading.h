#pragma once

#include "failure.h"
#include "item_walk.h"
#include "object_payload.h"
#include "embedded/raise.h"
#include "qdb/binding/table.h"

namespace qdb_binding {

// The column's text into a bound CString: the cursor's reading, or, for a
// reader that can write into the variable itself (the cached look-up), that,
// so that the variable's room is used again rather than a new string made.
template <class Row>
auto ReadText(Row &row, int column, CString &variable, int) -> decltype(row.GetValueTextInto(column, variable))
{
    return row.GetValueTextInto(column, variable);
}
template <class Row> void ReadText(Row &row, int column, CString &variable, long)
{
    variable = row.GetValueText(column);
}

// Reads column of the current row into one variable of the given type.
// Inlined into the walk: it runs for every item of every record.
template <class Row>
__attribute__((always_inline)) inline void LoadItem(Row &row, QDBITEM_TYPE type, void *data, int column)
{
    switch (type) {
    case QDBITEM_BOOL: *static_cast<unsigned char *>(data) = row.GetValueInt64(column) != 0; break;
    case QDBITEM_CHAR: *static_cast<char *>(data) = static_cast<char>(row.GetValueInt64(column)); break;
    case QDBITEM_SHORT: *static_cast<short *>(data) = static_cast<short>(row.GetValueInt64(column)); break;
    case QDBITEM_INT:
    case QDBITEM_LONG: *static_cast<int *>(data) = static_cast<int>(row.GetValueInt64(column)); break;
    case QDBITEM_INT64: *static_cast<__int64 *>(data) = row.GetValueInt64(column); break;
    case QDBITEM_FLOAT: *static_cast<float *>(data) = static_cast<float>(row.GetValueDouble(column)); break;
    case QDBITEM_DOUBLE: *static_cast<double *>(data) = row.GetValueDouble(column); break;
    case QDBITEM_STRING: ReadText(row, column, *static_cast<CString *>(data), 0); break;
    case QDBITEM_OBJECT:
    case QDBITEM_BLOB: {
        int size = 0;
        const void *bytes = row.GetValueBlob(column, size);
        if (bytes == nullptr || size < 1)
            break;
        if (type == QDBITEM_BLOB)
            static_cast<CQDBBlob *>(data)->SetData(static_cast<const unsigned char *>(bytes),
                                                   static_cast<unsigned int>(size));
        else
            LoadObject(*static_cast<CObject *>(data), bytes, size);
        break;
    }
    default: break;
    }
}

// Whether reading an item of this type writes its whole variable, and all
// that its reset writes (a number or a text), or neither reads nor resets it
// (a type outside 1 to 11).
inline bool ReadOverwritesReset(QDBITEM_TYPE type) { return type != QDBITEM_OBJECT && type != QDBITEM_BLOB; }

// Copies the current row of a result into the table's bound variables, the
// items. Row is any reader with the cursor's typed getters (GetValueInt64,
// GetValueDouble, GetValueText, GetValueBlob), which raise "Out of range.
// (Field Index)" for a column the row lacks. True when every item was loaded;
// false when the file is not open or a read failed (shown to the user, as
// ReportingFailures shows it). Not a member of CQDBTable, so that no
// instantiation over an internal reader is part of the exported class.
//
// Every variable starts from its reset value (ClearAllDataItems), as if all
// were reset before the first is read, so that a variable whose read fails,
// or comes after one that failed, keeps it. While the items are numbers and
// texts and their reads succeed, each read overwrites all its own reset
// would: the resets are made only when an item of another kind comes (or a
// read fails), and then as they would have come, first: all of them, then
// the reads made so far once more (a number or a text is read again alike).
template <class Row> bool LoadItems(CQDBTable &table, const QDBITEM_MAP &items, Row &row)
{
    if (!table.IsDBLoaded())
        return false;
    table.CheckDataItems();
    return ReportingFailures([&] {
        int read = 0;
        bool reset = false;
        const auto resetAsIfFirst = [&] {
            table.ClearAllDataItems();
            int again = 0;
            for (auto *pair = items.PGetFirstAssoc(); pair != nullptr && again < read;
                 pair = items.PGetNextAssoc(pair), ++again)
                LoadItem(row, pair->value.eType, pair->value.pData, pair->value.nFieldIndex);
            reset = true;
        };
        try {
            ForEachItem(items, [&](const QDBITEM &registered) {
                // What the load needs of the item, before anything of the
                // caller's (an object's Serialize) runs and may change the items.
                const QDBITEM_TYPE type = registered.eType;
                void *const data = registered.pData;
                const int column = registered.nFieldIndex;
                if (!reset && (data == nullptr || !ReadOverwritesReset(type)))
                    resetAsIfFirst();
                if (data == nullptr)
                    RaiseOwn("CQDBTable::Move", "Null data item found.");
                LoadItem(row, type, data, column);
                ++read;
            });
        } catch (...) {
            if (!reset)
                resetAsIfFirst();
            throw;
        }
    });
}

} // namespace qdb_binding
