#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qdb/qdb.h>

#include "support/raised.h"
#include "support/raw_db.h"
#include "support/test_support.h"

namespace bindingtest {

using qdbtest::Raised;
using qdbtest::RawDb;

// A bound table as a derived class sees it: the protected state and the view
// operations made reachable for the tests.
class BoundTable : public CQDBTable {
public:
    using CQDBTable::CreateView;
    using CQDBTable::DropView;
    using CQDBTable::GetRecordCountFromView;
    using CQDBTable::GetRecordSetFromView;
    using CQDBTable::GetViewFieldOrignalIndex;
    using CQDBTable::m_bFieldsVerified;
    using CQDBTable::m_mapItem;
    using CQDBTable::m_nEditMode;
    using CQDBTable::m_nEditRowID;

    // The item registered under an upper-case name.
    QDBITEM Item(const char *name) const
    {
        QDBITEM item;
        EXPECT_TRUE(m_mapItem.Lookup(name, item)) << name;
        return item;
    }

    // Item names in the registry's walk order, joined by ",".
    std::string WalkOrder() const
    {
        std::string names;
        CString key;
        QDBITEM item;
        for (POSITION pos = m_mapItem.GetStartPosition(); pos != nullptr;) {
            m_mapItem.GetNextAssoc(pos, key, item);
            names += (names.empty() ? "" : ",") + std::string(item.strName);
        }
        return names;
    }
};

// An object item: its stored form is exactly what Serialize writes.
struct Shape : CObject {
    int sides = 0;
    CString label;
    double size = 0;
    bool writes = true; // an object that writes nothing is stored as NULL

    void Serialize(CArchive &ar) override
    {
        if (ar.IsStoring()) {
            if (writes)
                ar << sides << label << size;
        } else {
            ar >> sides >> label >> size;
        }
    }
};

// A record of every item type, bound to table T.
struct Record {
    bool flag = false;
    char ch = 0;
    short sh = 0;
    int in = 0;
    LONG lo = 0;
    __int64 big = 0;
    float fl = 0;
    double db = 0;
    CString text;
    CString note;
    Shape shape;
    CQDBBlob blob;

    void Register(CQDBTable &table)
    {
        table.RegisterDataItem("FLAG", QDBITEM_BOOL, &flag);
        table.RegisterDataItem("CH", QDBITEM_CHAR, &ch);
        table.RegisterDataItem("SH", QDBITEM_SHORT, &sh);
        table.RegisterDataItem("INN", QDBITEM_INT, &in);
        table.RegisterDataItem("LO", QDBITEM_LONG, &lo);
        table.RegisterDataItem("BIG", QDBITEM_INT64, &big);
        table.RegisterDataItem("FL", QDBITEM_FLOAT, &fl);
        table.RegisterDataItem("DB", QDBITEM_DOUBLE, &db);
        table.RegisterDataItem("TEXT", QDBITEM_STRING, &text);
        table.RegisterDataItem("NOTE", QDBITEM_STRING, &note);
        table.RegisterDataItem("SHAPE", QDBITEM_OBJECT, &shape);
        table.RegisterDataItem("BLOB", QDBITEM_BLOB, &blob);
    }

    void Fill()
    {
        flag = true;
        ch = -5;
        sh = -300;
        in = -70000;
        lo = 123456;
        big = -9000000000123LL;
        fl = 1.5f;
        db = 0.1;
        text = "O'Brien \xC7\xD1\xB1\xDB"; // 한글 in code page 949
        note = "";
        shape.sides = 7;
        shape.label = "ab";
        shape.size = 2.5;
        const unsigned char bytes[] = {0x00, 0x01, 0xFF};
        blob.SetData(bytes, 3);
    }
};

// The texts of the message boxes shown, in order.
inline std::vector<std::string> Texts(const qdbtest::MessageBoxRecorder &recorder)
{
    std::vector<std::string> texts;
    for (const auto &box : recorder.boxes())
        texts.push_back(box.text);
    return texts;
}

} // namespace bindingtest
