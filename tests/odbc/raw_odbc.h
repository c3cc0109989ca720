#pragma once

// A second, independent road to a data source for checking what the library
// wrote and for preparing what it reads: the driver manager's C calls, with
// no code of the library in between.

#include <optional>
#include <string>
#include <vector>

#include "odbc/servers.h"

namespace qdbtest {

class RawOdbc {
public:
    // Connects at once; ok() tells whether it worked, error() why not.
    explicit RawOdbc(const OdbcServer &server);
    ~RawOdbc();
    RawOdbc(const RawOdbc &) = delete;
    RawOdbc &operator=(const RawOdbc &) = delete;

    bool ok() const { return m_dbc != nullptr; }
    const std::string &error() const { return m_error; }

    // Runs a statement; false (and error()) when it fails.
    bool Exec(const std::string &sql);
    // Runs sql with one parameter marker bound to bytes (a long binary value).
    bool ExecWithBinary(const std::string &sql, const std::string &bytes);
    // The first column of every row as bytes (binary for binary columns); nullopt for NULL.
    std::vector<std::optional<std::string>> Column(const std::string &sql, bool binary = false);
    // The first column of the first row; "<none>" without rows.
    std::string Scalar(const std::string &sql);

private:
    std::string Diagnostics(short handleType, void *handle);

    void *m_env = nullptr;
    void *m_dbc = nullptr;
    std::string m_error;
};

} // namespace qdbtest
