#pragma once

// What the tests of the whole-file transfers share: a raw reader of the
// files, a maker of files, and a fixture with the open database and another
// file beside it.

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <qdb/qdb.h>

#include "support/raw_db.h"
#include "support/test_support.h"

namespace transfertest {

using qdbtest::RawDb;

// Reads a database file back through the raw engine.
class FileCheck {
public:
    explicit FileCheck(const std::string &path) : m_raw(path, SQLITE_OPEN_READWRITE) {}

    long long Rows(const std::string &table) { return m_raw.Scalar("SELECT COUNT(*) FROM \"" + table + "\""); }
    long long Count(const std::string &type, const std::string &name)
    {
        return m_raw.Scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = '" + type + "' AND name = '" + name + "'");
    }
    long long Objects(const std::string &type)
    {
        return m_raw.Scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = '" + type + "'");
    }
    // The column names of a table, joined by ",".
    std::string Columns(const std::string &table)
    {
        return Text("SELECT group_concat(name, ',') FROM pragma_table_info('" + table + "')");
    }
    std::string Integrity() { return Text("PRAGMA integrity_check"); }
    std::string Text(const std::string &sql)
    {
        sqlite3_stmt *stmt = nullptr;
        std::string text = "<none>";
        if (sqlite3_prepare_v2(m_raw.handle(), sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
            text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return text;
    }
    int Exec(const std::string &sql) { return m_raw.Exec(sql); }

private:
    RawDb m_raw;
};

// Makes a database file from SQL through the raw engine.
inline void MakeFile(const std::string &path, const std::string &sql)
{
    RawDb raw(path);
    ASSERT_EQ(SQLITE_OK, raw.Exec(sql)) << sqlite3_errmsg(raw.handle());
}

// The names in a folder, sorted.
inline std::vector<std::string> FolderEntries(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *entries = opendir(folder.c_str());
    while (const dirent *entry = entries ? readdir(entries) : nullptr) {
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
            names.push_back(entry->d_name);
    }
    if (entries)
        closedir(entries);
    std::sort(names.begin(), names.end());
    return names;
}

class TransferTest : public ::testing::Test {
protected:
    void Open(const std::string &sql)
    {
        MakeFile(m_main, sql);
        ASSERT_TRUE(m_db.OpenDB(m_main.c_str(), false));
    }

    qdbtest::TempDir m_dir;
    std::string m_main = m_dir.file("main.db");
    std::string m_other = m_dir.file("other.db");
    CQDB m_db;
};

} // namespace transfertest
