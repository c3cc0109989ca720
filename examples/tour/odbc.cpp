// The ODBC chapter: a data source registered for the SQLite ODBC driver (no
// server needed), a transaction committed and one rolled back, typed reads.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <qdb/qdb.h>

#include "tour.h"

namespace {

// Sets up a private ODBC configuration, registers a data source on a SQLite file and works with it
// through a connection. The configuration has to exist before the first ODBC call, so the chapter
// asks for it before anything else. One transaction is committed and another rolled back, and the
// final query shows which rows survived. Any failing step prints its name and ends the chapter
// with false.
const char kSqliteDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

bool Fail(const char *what)
{
    tour::Step("FAILED: %s", what);
    return false;
}

} // namespace

bool tour::UseTourOdbcFiles(const std::string &folder)
{
    // The driver manager keeps the ini folder it sees first, so this is done once.
    static bool ready = false;
    if (ready)
        return true;
    struct stat info;
    // Checked before any file or variable is changed. A missing driver leaves ready false, so a
    // later call looks again.
    if (stat(kSqliteDriver, &info) != 0) {
        Step("the SQLite ODBC driver %s is missing (Debian package libsqliteodbc)", kSqliteDriver);
        return false;
    }
    const std::string odbc = folder + "/odbc";
    mkdir(odbc.c_str(), 0755);
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the driver manager reads it.
    std::ofstream(odbc + "/odbcinst.ini") << "[SQLite3]\nDriver=" << kSqliteDriver << "\n";
    // The installer writes system data sources only into an existing odbc.ini.
    std::ofstream(odbc + "/odbc.ini");
    // Opening for output also empties the file, so entries from an earlier run in the same folder
    // do not linger.
    std::ofstream(odbc + "/user-odbc.ini");
    // The final 1 overrides a value inherited from the user's environment, keeping the tour off
    // the user's own data sources.
    setenv("ODBCSYSINI", odbc.c_str(), 1);
    setenv("ODBCINI", (odbc + "/user-odbc.ini").c_str(), 1);
    Step("registered the SQLite ODBC driver as \"SQLite3\" in the tour's own %s/odbcinst.ini", odbc.c_str());
    return ready = true;
}

bool TourOdbc(const std::string &folder)
{
    tour::Chapter("ODBC data sources: a connection, transactions and typed reads");
    if (!tour::UseTourOdbcFiles(folder))
        return false;

    const std::string database = folder + "/odbc-parts.db";
    // "SQLite3" must match the section name written to odbcinst.ini, which is how the driver is
    // found.
    if (!CDBConn::RegisterDSN("QdbTourParts", "SQLite3", "localhost", database.c_str(), nullptr, nullptr))
        return Fail("registering the data source");
    tour::Step("registered the data source QdbTourParts for the file %s", database.c_str());

    CDBConn conn;
    if (!conn.Connect("QdbTourParts", "", "", 10))
        return Fail("connecting");
    tour::Step("connected to QdbTourParts");
    // A tour run again in the same folder starts from an empty table.
    if (!conn.Execute("DROP TABLE IF EXISTS parts") ||
        !conn.Execute("CREATE TABLE parts (id integer, name varchar(40), weight double, made timestamp)"))
        return Fail("creating the table");

    // The || chain stops at the first call that fails, so the commit is reached only when both
    // inserts succeeded.
    if (!conn.BeginTrans() || !conn.Execute("INSERT INTO parts VALUES (1, 'bolt M8', 0.012, '2024-03-01 08:15:00')") ||
        !conn.Execute("INSERT INTO parts VALUES (2, 'bracket', 1.75, '2024-03-02 14:40:30')") || !conn.CommitTrans())
        return Fail("the first transaction");
    tour::Step("inserted two parts in one transaction and committed it");
    // The insert itself must succeed here; otherwise the missing row would prove nothing about the
    // rollback.
    if (!conn.BeginTrans() || !conn.Execute("INSERT INTO parts VALUES (3, 'scrap', 99, NULL)") || !conn.Rollback())
        return Fail("the second transaction");
    tour::Step("inserted a third part in another transaction and rolled it back");

    // Declared after conn and therefore destroyed before it, on the early returns too.
    CDBRs parts(&conn);
    if (!parts.Execute("SELECT id, name, weight, made FROM parts ORDER BY id"))
        return Fail("querying the parts");
    int rows = 0;
    while (parts.Fetch()) {
        int id = 0;
        CString name;
        double weight = 0;
        SYSTEMTIME made;
        // Columns count from 1 in the order of the SELECT list. The 41 is one more than the 40
        // characters the name column declares.
        if (!parts.GetValue(1, id) || !parts.GetValue(2, name, 41) || !parts.GetValue(3, weight) ||
            !parts.GetValue(4, made))
            return Fail("reading a part");
        tour::Step("part %d: %s, %.3f kg, made %04d-%02d-%02d %02d:%02d", id, name.GetString(), weight, made.wYear,
                   made.wMonth, made.wDay, made.wHour, made.wMinute);
        ++rows;
    }
    tour::Step("%d parts are stored: the rolled-back one is not", rows);
    conn.Disconnect();
    tour::Step("disconnected");
    // Two rows mean that the commit kept parts 1 and 2 and the rollback removed part 3; a third
    // row would fail the chapter.
    return rows == 2;
}
