#pragma once

// Helpers for the embedded-database tests: a raw engine connection that reads
// files back independently of the library, and a check that an operation
// raises a CQDBException with a given code and construction message.

#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <qdb/qdb.h>

namespace qdbtest {

// A second, independent connection to a database file through the engine's
// own interface.
class RawDb {
public:
    explicit RawDb(const std::string &path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
    {
        int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
        EXPECT_EQ(rc, SQLITE_OK) << "raw open of " << path;
    }
    ~RawDb() { sqlite3_close_v2(m_db); }
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;

    // The engine's result code of running every statement of sql.
    int Exec(const std::string &sql) { return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr); }

    // Column 0 of the first row as an integer (-1 without a row).
    long long Scalar(const std::string &sql)
    {
        long long value = -1;
        sqlite3_stmt *stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
        if (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return value;
    }

    sqlite3 *get() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// Runs op and reports whether it raised a CQDBException with this code and,
// when message is given, this construction message. The exception is released.
template <class Operation>::testing::AssertionResult Raises(Operation &&op, int code, const char *message = nullptr)
{
    try {
        op();
    } catch (CQDBException *e) {
        int raised = e->GetLastErrorCode();
        std::string text = e->m_strErrorMessage.GetString();
        e->Delete();
        if (raised != code)
            return ::testing::AssertionFailure() << "raised code " << raised << " (" << text << "), expected " << code;
        if (message && text != message)
            return ::testing::AssertionFailure() << "raised \"" << text << "\", expected \"" << message << "\"";
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "nothing was raised";
}

} // namespace qdbtest
