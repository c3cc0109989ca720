/*
 * Runs SQL on a SQLite connection of its own and returns the results as text or integers. A
 * refused open or query is a non-fatal test failure and the call returns an empty or default
 * result, so the test runs on; Exec only hands back the result code. Value and Columns build on
 * Query, while Scalar steps its own statement.
 */
#include "support/raw_db.h"

#include <memory>

#include <gtest/gtest.h>

namespace qdbtest {

RawDb::RawDb(const std::string &path, int flags)
{
    const int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK)
        ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errstr(rc);
}

// SQLite usually hands out a handle even when the open fails, so it is closed in that case too;
// null is accepted.
RawDb::~RawDb() { sqlite3_close_v2(m_db); }

int RawDb::Exec(const std::string &sql) { return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr); }

Rows RawDb::Query(const std::string &sql) const
{
    Rows rows;
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
        return rows;
    }
    // Finalizes the statement on every way out, including an exception while rows grow.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> stmt(raw, sqlite3_finalize);
    while (sqlite3_step(raw) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(raw); ++i) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(raw, i));
            // A NULL has no text to build a string from. The length is asked for after the text,
            // so it counts the bytes of the text form and keeps embedded zero bytes.
            row.push_back(sqlite3_column_type(raw, i) == SQLITE_NULL
                              ? "<null>"
                              : std::string(text, static_cast<size_t>(sqlite3_column_bytes(raw, i))));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string RawDb::Value(const std::string &sql) const
{
    const Rows rows = Query(sql);
    return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
}

long long RawDb::Scalar(const std::string &sql) const
{
    long long value = -1;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
    // A refused statement leaves stmt null: the step is skipped, -1 is returned, and
    // sqlite3_finalize ignores null.
    if (stmt && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

std::vector<std::string> RawDb::Columns(const std::string &table) const
{
    std::vector<std::string> names;
    // An unknown table gives no rows, hence an empty list.
    for (const auto &row : Query("SELECT name FROM pragma_table_info('" + table + "')"))
        names.push_back(row[0]);
    return names;
}

} // namespace qdbtest
