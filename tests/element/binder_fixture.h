#pragma once

// Helpers for the element-binder tests: a recording of the binder's trace
// points, and a place on each test server holding a table with the columns of
// the Jet fixture's Table1, reached through a data source of its own.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <qdb/qdb.h>

#include "support/jet_fixture.h"
#include "odbc/raw_odbc.h"
#include "odbc/servers.h"
#include "support/test_support.h"

namespace qdbtest {

// Records every trace point of every binder while it lives.
class TraceRecorder {
public:
    struct Point {
        std::string funcName;
        unsigned long id;
        std::string status; // empty for the general hook
        bool general;
        std::string message;
    };

    TraceRecorder();
    ~TraceRecorder();
    TraceRecorder(const TraceRecorder &) = delete;
    TraceRecorder &operator=(const TraceRecorder &) = delete;

    const std::vector<Point> &points() const { return m_points; }
    // The statement texts ExecuteSQL built, in order.
    std::vector<std::string> Statements() const;
    // Whether any trace point holds `text` anywhere.
    bool Mentions(const std::string &text) const;
    void Clear() { m_points.clear(); }

private:
    static void Record(const char *funcName, unsigned long nID, const char *statusName, const char *message);

    std::vector<Point> m_points;
    void *m_previous;
};

// The server a binder test runs against and how its table is made.
struct BinderServerCase {
    const char *name;
    enum Kind { postgres, mariadb, sqlite } kind;
    // Column definitions of Table1's columns A to I; E is the key.
    const char *columns;
    // The encoding in which the data source has the server read the bytes
    // it is sent: PostgreSQL's client encoding (through the ANSI driver) or
    // MariaDB's connection character set. nullptr: the server's own data
    // source. The SQLite driver stores the bytes as sent.
    const char *clientEncoding = nullptr;
};

std::vector<BinderServerCase> BinderServerCases(bool withMariaDb);
inline std::string BinderCaseName(const testing::TestParamInfo<BinderServerCase> &info) { return info.param.name; }
inline void PrintTo(const BinderServerCase &server, std::ostream *os) { *os << server.name; }

// A table named TABLE1 (as the Jet file names it) that only this test sees:
// in a schema of its own on PostgreSQL (the data source sets the search
// path), in a database file of its own with SQLite, and on MariaDB, which
// offers the test user neither, in the shared test database while a
// cross-process lock is held. Dropped at the end.
class BinderTable {
public:
    // Skips (or fails) through ok() == false when the server is missing.
    explicit BinderTable(const BinderServerCase &server);
    ~BinderTable();
    BinderTable(const BinderTable &) = delete;
    BinderTable &operator=(const BinderTable &) = delete;

    bool ok() const { return m_ok; }
    const std::string &missing() const { return m_missing; }
    // The data source the binder connects to (as "Admin").
    const std::string &dsn() const { return m_dsn; }
    // The table's name for the second connection.
    const std::string &table() const { return m_table; }
    // A second connection, as the test user (through a data source of the
    // same encoding, so that texts come back as the binder sent them).
    RawOdbc &raw() { return *m_raw; }
    // The path of a private copy of the Jet fixture.
    const std::string &jetFile() const { return m_jetFile; }
    // The SQL texts the SQLite driver prepared (for either connection) since
    // the trace reached `offset` bytes, in order; SentOffset() is where it is
    // now. Empty on the servers, whose drivers keep no such trace.
    std::vector<std::string> SentSince(long offset) const;
    long SentOffset() const;

    // The first column of `sql`'s first row ("<none>" without rows).
    std::string Scalar(const std::string &sql) { return m_raw->Scalar(sql); }
    // Column of the row whose key E is `key` ("<none>" when there is none).
    std::string Value(const std::string &column, long key);
    // The keys stored, in ascending order.
    std::vector<long> Keys();
    // Inserts a row through the second connection.
    void Insert(const std::string &columns, const std::string &values);

private:
    BinderServerCase m_case;
    bool m_ok = false;
    std::string m_missing;
    std::string m_dsn;
    std::string m_table;
    std::string m_schema;
    OdbcServer m_server;
    std::unique_ptr<RawOdbc> m_raw;
    TempDir m_folder;
    std::string m_jetFile;
    int m_lockFd = -1;
};

} // namespace qdbtest
