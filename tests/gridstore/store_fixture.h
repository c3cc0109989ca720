#pragma once

// Shared pieces of the grid-table store tests: a database file in a temporary
// folder read back through the raw engine and recorded message boxes.

#include <sqlite3.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qdb/qdb.h>

#include "support/raw_db.h"
#include "support/test_support.h"

namespace gridtest {

using qdbtest::GridTexts;
using qdbtest::InCodePage;
using qdbtest::RawDb;
using qdbtest::Rows;
using Names = std::vector<std::string>;

// The texts of the statements a connection runs while the trace lives, as the
// engine reports them (a compiled statement that is never stepped runs nothing).
class StatementTrace {
public:
    explicit StatementTrace(sqlite3 *db);
    ~StatementTrace();
    StatementTrace(const StatementTrace &) = delete;
    StatementTrace &operator=(const StatementTrace &) = delete;

    // The texts recorded since the last call.
    std::vector<std::string> Take();

private:
    static int Record(unsigned type, void *trace, void *statement, void *text);

    sqlite3 *m_db;
    std::vector<std::string> m_texts;
};

// The texts of a control's matrix, row by row.
Rows CellsOf(const CDBControl &control);
// The class-wide field names as plain strings.
std::vector<std::string> FieldNames();

// A store opened on a fresh file holding people(name TEXT, age INTEGER) with
// Kim 30, Lee 25, O'Brien 41, Park 35, with message boxes recorded.
class StoreTest : public testing::Test {
protected:
    StoreTest();

    // Opens the store on the file; fails the test when it cannot.
    void Open();

    qdbtest::TempDir m_dir;
    std::string m_path;
    qdbtest::MessageBoxRecorder m_boxes;
    CDBControl m_store;
};

} // namespace gridtest
