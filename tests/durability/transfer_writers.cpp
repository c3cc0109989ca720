// The whole-file transfers and compaction, on main.db and the files beside it.
#include <string>

#include "writer.h"

namespace durability {

namespace {

// A file of table T(id, v): rows first to last, each v a blob of nBytes.
void MakeRows(const std::string &path, int first, int last, int nBytes)
{
    const std::string sql = "CREATE TABLE IF NOT EXISTS T(id, v);"
                            "WITH RECURSIVE c(i) AS (SELECT " +
                            std::to_string(first) + " UNION ALL SELECT i + 1 FROM c WHERE i < " + std::to_string(last) +
                            ") INSERT INTO T SELECT i, zeroblob(" + std::to_string(nBytes) + ") || i FROM c;";
    RunRaw(path, sql.c_str());
}

class TransferWriter : public Writer {
public:
    using Writer::Writer;
    void Open(bool limitPages) override
    {
        m_db.OpenDB(File("main.db").c_str(), false);
        if (limitPages)
            LimitPages(m_db);
    }

protected:
    std::string Source(int n) const { return File(("src" + std::to_string(n) + ".db").c_str()); }

    CQDB m_db;
};

// Step n replaces table T and adds table Sn % 3 from the file srcn.db.
class ImportWriter : public TransferWriter {
public:
    using TransferWriter::TransferWriter;
    void Setup() override
    {
        MakeRows(File("main.db"), 1, 50, 200);
        RunRaw(File("main.db"), "CREATE TABLE Kept(k); INSERT INTO Kept VALUES (1);");
        for (int n = 1; n <= 20; ++n) {
            MakeRows(Source(n), 1, 40 + 10 * n, 500);
            RunRaw(Source(n), ("CREATE TABLE S" + std::to_string(n % 3) + "(s); INSERT INTO S" + std::to_string(n % 3) +
                               " VALUES (" + std::to_string(n) + ");")
                                  .c_str());
        }
    }
    bool Step(int n) override { return m_db.ImportDB(Source((n - 1) % 20 + 1).c_str()); }
};

// Step n adds a row to main.db and exports it onto target.db, which holds an
// older export at first.
class ExportWriter : public TransferWriter {
public:
    using TransferWriter::TransferWriter;
    void Setup() override
    {
        MakeRows(File("main.db"), 1, 300, 300);
        RunRaw(File("main.db"), "CREATE VIEW Big AS SELECT id FROM T WHERE id > 100;");
        MakeRows(File("target.db"), 1, 200, 400);
    }
    bool Step(int n) override
    {
        CString insert;
        insert.Format(" INSERT INTO T VALUES (%d, 'added'); ", 1000 + n);
        m_db.ExecCommand(insert);
        return m_db.ExportDB(File("target.db").c_str());
    }
};

// Odd steps merge srcn.db into main.db, even steps main.db into dst.db.
class MergeWriter : public TransferWriter {
public:
    using TransferWriter::TransferWriter;
    void Setup() override
    {
        MakeRows(File("main.db"), 1, 100, 300);
        MakeRows(File("dst.db"), 50, 150, 300);
        for (int n = 1; n <= 20; ++n)
            MakeRows(Source(n), 80 + 20 * n, 80 + 20 * n + 40, 300);
    }
    bool Step(int n) override
    {
        if (n % 2 == 1)
            return m_db.MergeDB(Source((n - 1) % 20 + 1).c_str(), true);
        return m_db.MergeDB(File("dst.db").c_str(), false);
    }
};

// main.db holds many free pages at first; each step rebuilds the file.
class CompactWriter : public TransferWriter {
public:
    using TransferWriter::TransferWriter;
    void Setup() override
    {
        MakeRows(File("main.db"), 1, 3000, 600);
        RunRaw(File("main.db"), "DELETE FROM T WHERE id % 3 <> 0;");
    }
    bool Step(int) override { return m_db.CompactDB(); }
};

} // namespace

std::unique_ptr<Writer> MakeTransferWriter(const std::string &operation, const std::string &folder)
{
    if (operation == "import")
        return std::make_unique<ImportWriter>(folder);
    if (operation == "export")
        return std::make_unique<ExportWriter>(folder);
    if (operation == "merge")
        return std::make_unique<MergeWriter>(folder);
    if (operation == "compact")
        return std::make_unique<CompactWriter>(folder);
    return nullptr;
}

} // namespace durability
