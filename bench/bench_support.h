#pragma once

// Helpers shared by the benchmarks: a temporary folder that removes itself,
// and a database file built once through the raw engine.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sqlite3.h>

namespace qdbbench {

// A fresh folder under parent (/tmp unless said otherwise), removed with everything in it.
class TempFolder {
public:
    explicit TempFolder(const std::string &parent = "/tmp")
    {
        std::string pattern = parent + "/qdb-bench-XXXXXX";
        if (!mkdtemp(&pattern[0]))
            std::abort();
        m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    std::string file(const std::string &name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Creates the file at path and runs sql on it through the raw engine; aborts
// the run when that fails, as no figure would mean anything.
inline void BuildDatabase(const std::string &path, const char *sql)
{
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        std::abort();
}

} // namespace qdbbench
