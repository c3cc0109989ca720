#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <qdb/qdb.h>

#include "support/test_support.h"

namespace bindingtest {

// A second, independent road to the file: the engine itself. Every value comes
// back as text (NULL as "<null>"), so tests compare exactly what is stored.
class RawDb {
public:
    explicit RawDb(const std::string &path)
    {
        sqlite3 *db = nullptr;
        const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        m_db.reset(db);
        if (rc != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errstr(rc);
    }

    typedef std::vector<std::string> Row;

    std::vector<Row> Rows(const std::string &sql) const
    {
        std::vector<Row> rows;
        sqlite3_stmt *raw = nullptr;
        if (sqlite3_prepare_v2(m_db.get(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db.get());
            return rows;
        }
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> stmt(raw, sqlite3_finalize);
        while (sqlite3_step(raw) == SQLITE_ROW) {
            Row row;
            for (int i = 0; i < sqlite3_column_count(raw); ++i) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(raw, i));
                row.push_back(sqlite3_column_type(raw, i) == SQLITE_NULL
                                  ? "<null>"
                                  : std::string(text, static_cast<size_t>(sqlite3_column_bytes(raw, i))));
            }
            rows.push_back(row);
        }
        return rows;
    }

    // The first column of the first row; "" when there is none.
    std::string Value(const std::string &sql) const
    {
        const auto rows = Rows(sql);
        return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
    }

    // Column names of a table, in column order.
    std::vector<std::string> Columns(const std::string &table) const
    {
        std::vector<std::string> names;
        for (const auto &row : Rows("SELECT name FROM pragma_table_info('" + table + "')"))
            names.push_back(row[0]);
        return names;
    }

    int Exec(const std::string &sql) const { return sqlite3_exec(m_db.get(), sql.c_str(), nullptr, nullptr, nullptr); }

    sqlite3 *handle() const { return m_db.get(); }

private:
    struct Closer {
        void operator()(sqlite3 *db) const { sqlite3_close(db); }
    };
    std::unique_ptr<sqlite3, Closer> m_db;
};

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

// Runs work and gives the code and message of the CQDBException it raises
// (code 0 and "<none>" when it raises none).
template <class Work> std::pair<int, std::string> Raised(Work work)
{
    try {
        work();
    } catch (CQDBException *e) {
        std::pair<int, std::string> raised(e->m_nErrorCode, std::string(e->m_strErrorMessage));
        e->Delete();
        return raised;
    }
    return {0, "<none>"};
}

} // namespace bindingtest
