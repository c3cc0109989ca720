/*
 * Seeds a database file for the store tests and turns a control's cells, the class-wide field
 * names and the statements run into plain vectors to compare. The fixture constructor writes the
 * file through a separate raw handle, and the store sees it once Open is called. A trace registers
 * its own address with the engine, so it must end before its connection closes.
 */
#include "store_fixture.h"

#include <stdexcept>
#include <utility>

namespace gridtest {

StatementTrace::StatementTrace(sqlite3 *db) : m_db(db)
{
    if (sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementTrace::Record, this) != SQLITE_OK)
        throw std::runtime_error("cannot trace the connection");
}

StatementTrace::~StatementTrace() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }

std::vector<std::string> StatementTrace::Take() { return std::exchange(m_texts, {}); }

int StatementTrace::Record(unsigned, void *trace, void *, void *text)
{
    // The text belongs to the engine, so it is copied here.
    static_cast<StatementTrace *>(trace)->m_texts.emplace_back(static_cast<const char *>(text));
    return 0;
}

Rows CellsOf(const CDBControl &control)
{
    Rows rows;
    for (long row = 0; row < control.GetRowCount(); ++row) {
        std::vector<std::string> texts;
        for (long col = 0; col < control.GetColumnCount(); ++col)
            texts.push_back(control.GetStringData(static_cast<int>(row), static_cast<int>(col)).str());
        rows.push_back(std::move(texts));
    }
    return rows;
}

std::vector<std::string> FieldNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < CDBControl::m_szFieldNameArray.GetSize(); ++i)
        names.push_back(CDBControl::m_szFieldNameArray.GetAt(i).str());
    return names;
}

StoreTest::StoreTest() : m_path(m_dir.file("store.qdb"))
{
    // A fatal assertion cannot stand in a constructor, hence EXPECT.
    EXPECT_EQ(SQLITE_OK, RawDb(m_path).Exec("CREATE TABLE people(name TEXT, age INTEGER);"
                                            "INSERT INTO people VALUES('Kim', 30), ('Lee', 25), ('O''Brien', 41), "
                                            "('Park', 35);"));
}

void StoreTest::Open() { ASSERT_EQ(m_store.OpenDBFile(m_path.c_str()), SQLITE_OK); }

} // namespace gridtest
