// The record binding's writes: adds (SetAdd and Update through the cached
// insert), FullAdd, edits (SetEdit and Update) and the reconciliation's
// rebuild, on table T of bound.qdb.
#include <cstring>
#include <vector>

#include "writer.h"

namespace durability {

namespace {

const char kTable[] = "T";

// A bound table of N (64-bit), TEXT, BLOB and, when asked, DBL.
struct Bound {
    CQDBTable table;
    __int64 n = 0;
    CString text;
    double dbl = 0;
    CQDBBlob blob;

    explicit Bound(bool withDouble)
    {
        table.RegisterTable(kTable);
        table.RegisterDataItem("N", QDBITEM_INT64, &n);
        table.RegisterDataItem("TEXT", QDBITEM_STRING, &text);
        table.RegisterDataItem("BLOB", QDBITEM_BLOB, &blob);
        if (withDouble)
            table.RegisterDataItem("DBL", QDBITEM_DOUBLE, &dbl);
    }

    void Fill(int step, int nBytes)
    {
        n = step;
        text = StepText(step);
        dbl = step / 8.0;
        FillBlob(blob, step, nBytes);
    }

    bool Add(int step, int nBytes)
    {
        if (!table.SetAdd())
            return false;
        Fill(step, nBytes);
        return table.Update();
    }
};

// Records 1 to count, for a setup.
void AddInOneTransaction(Bound &bound, int count, int nBytes)
{
    CQDB &db = *bound.table.GetQDB();
    db.ExecCommand(" BEGIN; ");
    for (int n = 1; n <= count; ++n)
        bound.Add(n, nBytes);
    db.ExecCommand(" COMMIT; ");
}

class BoundWriter : public Writer {
public:
    BoundWriter(const std::string &folder, bool withDouble) : Writer(folder), m_bound(withDouble) {}

    void Open(bool limitPages) override
    {
        m_bound.table.LoadDB(File("bound.qdb").c_str(), false);
        if (limitPages)
            LimitPages(*m_bound.table.GetQDB());
    }

protected:
    Bound m_bound;
};

class AddsWriter : public BoundWriter {
public:
    explicit AddsWriter(const std::string &folder) : BoundWriter(folder, false) {}
    void Setup() override { m_bound.table.LoadDB(File("bound.qdb").c_str(), true); }
    bool Step(int n) override { return m_bound.Add(n, 5000); }
};

// A table with a column of its own beside the items' makes Update's add a FullAdd.
class FullAddWriter : public BoundWriter {
public:
    explicit FullAddWriter(const std::string &folder) : BoundWriter(folder, true) {}
    void Setup() override
    {
        m_bound.table.LoadDB(File("bound.qdb").c_str(), true);
        m_bound.table.GetQDB()->ExecCommand(" ALTER TABLE T ADD COLUMN EXTRA; ");
    }
    void Open(bool limitPages) override
    {
        BoundWriter::Open(limitPages);
        m_bound.table.CheckAllFields();
    }
    bool Step(int n) override
    {
        if (!m_bound.table.SetAdd())
            return false;
        m_bound.Fill(n, 5000);
        return m_bound.table.FullAdd();
    }
};

class EditsWriter : public BoundWriter {
public:
    explicit EditsWriter(const std::string &folder) : BoundWriter(folder, false) {}
    void Setup() override
    {
        m_bound.table.LoadDB(File("bound.qdb").c_str(), true);
        AddInOneTransaction(m_bound, 40, 500);
    }
    void Open(bool limitPages) override
    {
        BoundWriter::Open(limitPages);
        m_bound.table.Query();
    }
    // Each edit makes the record's blob larger.
    bool Step(int n) override
    {
        if (!m_bound.table.Move((n - 1) % 40 + 1) || !m_bound.table.SetEdit())
            return false;
        m_bound.text = StepText(1000 + n);
        FillBlob(m_bound.blob, n, 3000 + 40 * n);
        return m_bound.table.Update();
    }
};

// Step n binds one item more than step n - 1 did (C1 ... Cn), so its query
// rebuilds the table with one column more.
class RebuildWriter : public Writer {
public:
    explicit RebuildWriter(const std::string &folder) : Writer(folder) {}
    void Setup() override
    {
        Bound bound(false);
        bound.table.LoadDB(File("bound.qdb").c_str(), true);
        AddInOneTransaction(bound, 400, 300);
    }
    void Open(bool limitPages) override { m_bLimitPages = limitPages; }
    bool Step(int n) override
    {
        Bound bound(false);
        std::vector<__int64> extra(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            CString name;
            name.Format("C%d", i + 1);
            bound.table.RegisterDataItem(name, QDBITEM_INT64, &extra[static_cast<size_t>(i)]);
        }
        if (!bound.table.LoadDB(File("bound.qdb").c_str(), false))
            return false;
        if (m_bLimitPages)
            LimitPages(*bound.table.GetQDB());
        return bound.table.Query();
    }

private:
    bool m_bLimitPages = false;
};

} // namespace

std::unique_ptr<Writer> MakeBindingWriter(const std::string &operation, const std::string &folder)
{
    if (operation == "adds")
        return std::make_unique<AddsWriter>(folder);
    if (operation == "fulladd")
        return std::make_unique<FullAddWriter>(folder);
    if (operation == "edits")
        return std::make_unique<EditsWriter>(folder);
    if (operation == "rebuild")
        return std::make_unique<RebuildWriter>(folder);
    return nullptr;
}

} // namespace durability
