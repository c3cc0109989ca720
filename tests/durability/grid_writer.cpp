// The grid-table store's writes, on grid.db: rows inserted, modified and
// deleted in table G, and tables created and dropped, in turn.
#include <sqlite3.h>

#include "writer.h"

namespace durability {

namespace {

// Runs one write of the grid store per step, in a cycle of four: insert a row, modify one, delete
// one, then create or drop a table. Setup builds the file with raw SQL, Open connects the store,
// and Step succeeds when the store's call returns 0. Targets follow from n alone, so step numbers
// must run in order.
class GridWriter : public Writer {
public:
    using Writer::Writer;
    void Setup() override
    {
        // Rows k1 to k200, each with 300 letters v, are the targets of the modify and delete
        // steps, so those need n up to 200.
        RunRaw(File("grid.db"), "CREATE TABLE G(K TEXT, V TEXT);"
                                "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 200)"
                                " INSERT INTO G SELECT 'k' || i, printf('%.*c', 300, 'v') FROM c;");
    }
    void Open(bool limitPages) override
    {
        m_grid.OpenDBFile(File("grid.db").c_str());
        if (limitPages) {
            CString sql, error;
            sqlite3_stmt *stmt = nullptr;
            sqlite3_prepare_v2(m_grid.GetDBase(), "PRAGMA page_count", -1, &stmt, nullptr);
            sqlite3_step(stmt);
            // The limit belongs to the connection, so it is set on the store's own; reusing free
            // pages stays possible.
            sql.Format("PRAGMA max_page_count = %lld", sqlite3_column_int64(stmt, 0));
            sqlite3_finalize(stmt);
            m_grid.RunQueryDirect(sql, error, FALSE);
        }
    }
    bool Step(int n) override
    {
        CString key;
        key.Format("k%d", n);
        switch (n % 4) {
        // Inserted keys start with n, apart from the k keys of Setup.
        case 1: return m_grid.InsertDBData("G", "'n%d', '%s'", n, static_cast<const char *>(StepText(n))) == 0;
        case 2: {
            // The columns to set are those of the last query's first row.
            m_grid.GetDBDataAll(nullptr, "G", 0, "");
            CStringArray values;
            values.Add(key);
            values.Add(StepText(n) + StepText(n + 1));
            return m_grid.ModifyData("G", "K", key, values) == 0;
        }
        case 3: return m_grid.DeleteDBData("G", "K", key) == 0;
        default: {
            CString table;
            // Step 4 creates H4 and step 8 drops it; step 12 creates H12.
            table.Format("H%d", n % 8 == 0 ? n - 4 : n);
            if (n % 8 == 0)
                return m_grid.DeleteTable(table) == 0;
            CStringArray names;
            names.Add("ID");
            names.Add("NAME");
            CLongArray types;
            types.Add(new long(0));
            types.Add(new long(3));
            return m_grid.CreateDBTable(table, names, types) == 0;
        }
        }
    }

private:
    CDBControl m_grid;
};

} // namespace

std::unique_ptr<Writer> MakeGridWriter(const std::string &operation, const std::string &folder)
{
    return operation == "grid" ? std::make_unique<GridWriter>(folder) : nullptr;
}

} // namespace durability
