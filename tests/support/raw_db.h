#pragma once

// A second, independent road to a database file: the engine's own interface,
// so that a test reads back what the library stored without the library.

#include <sqlite3.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace qdbtest {

class RawDb {
public:
    // A failed open fails the test.
    explicit RawDb(const std::string &path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ~RawDb();
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;

    // The engine's result code of running every statement of sql.
    int Exec(const std::string &sql);
    // Every row of the query, each value as the text the engine gives for it
    // (all its bytes; NULL as "<null>"), so that tests compare exactly what is
    // stored. A query the engine refuses fails the test.
    Rows Query(const std::string &sql) const;
    // The first value of the first row; "" when there is none.
    std::string Value(const std::string &sql) const;
    // The first value of the first row as an integer; -1 when there is none.
    long long Scalar(const std::string &sql) const;
    // The column names of a table, in column order.
    std::vector<std::string> Columns(const std::string &table) const;

    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

} // namespace qdbtest
