// The element-binding chapter: a binder learns the columns of its table from a
// Jet file, then writes elements added, changed and deleted by the application
// to the same table of a data source of the SQLite ODBC driver.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <qdb/qdb.h>

#include "tour.h"

namespace {

// The result is always false, so that a caller can report and leave in one return statement.
bool Fail(const char *what)
{
    tour::Step("FAILED: %s", what);
    return false;
}

// Prints the rows of TABLE1 as another connection sees them.
bool ShowRows(CDBConn &conn)
{
    // Reads through the caller's connection, not the binder's, so a row shows up here only once
    // the batch has really reached the database.
    CDBRs rows(&conn);
    if (!rows.Execute("SELECT E, A, F FROM TABLE1 ORDER BY E"))
        return Fail("reading the table");
    int count = 0;
    while (rows.Fetch()) {
        int key = 0;
        CString name;
        double weight = 0;
        // Columns are numbered from 1 in the order of the SELECT list, not of the table: 1 is E, 2
        // is A and 3 is F.
        rows.GetValue(1, key);
        rows.GetValue(2, name, 51);
        rows.GetValue(3, weight);
        tour::Step("    row E=%d  A=%s  F=%g", key, static_cast<const char *>(name), weight);
        ++count;
    }
    // An empty table is a valid result; only a failing SELECT returns false.
    if (count == 0)
        tour::Step("    (no rows)");
    return true;
}

} // namespace

// Takes the columns from the Jet copy, creates a matching table through ODBC, then runs two
// batches and shows the rows after each. A missing fixture counts as skipped and returns true,
// while a failed step returns false.
bool TourElement(const std::string &folder)
{
    tour::Chapter("Element binding: application elements written to a server table in batches");
    const std::string fixture = std::string(QDB_TOUR_FIXTURES_DIR) + "/jet/jet4-types.mdb";
    struct stat info;
    if (stat(fixture.c_str(), &info) != 0) {
        tour::Step("skipped: the Jet file %s is not there (the shared fixtures sit beside the source tree)",
                   fixture.c_str());
        return true;
    }
    if (!tour::UseTourOdbcFiles(folder))
        return false;

    // The shared file stays untouched: the binder reads a copy.
    const std::string jetFile = folder + "/parts.mdb";
    // Without overwrite_existing, a second run in the same folder would throw because parts.mdb is
    // already there.
    std::filesystem::copy_file(fixture, jetFile, std::filesystem::copy_options::overwrite_existing);
    CDaoDatabase jet;
    // The table definition keeps a pointer to jet, so jet is declared first and is destroyed last.
    CDaoTableDef table1(&jet);
    try {
        jet.Open(jetFile.c_str());
        table1.Open("Table1");
    } catch (CDaoException *e) {
        // MFC throws DAO exceptions as pointers, and the handler that ends one must release it.
        e->Delete();
        return Fail("reading the Jet file");
    }
    CString columns;
    for (short i = 0; i < table1.GetFieldCount(); ++i) {
        CDaoFieldInfo field;
        table1.GetFieldInfo(i, field, AFX_DAO_ALL_INFO);
        // The cast passes a plain pointer, as the format's %s expects, and not a class object
        // through variable arguments.
        columns.AppendFormat("%s%s (type %d)", i ? ", " : "", static_cast<const char *>(field.m_strName),
                             field.m_nType);
    }
    tour::Step("the Jet file describes Table1 as %s", static_cast<const char *>(columns));

    // The data source's table has the same columns.
    const std::string database = folder + "/element-parts.db";
    if (!CDBConn::RegisterDSN("QdbTourElements", "SQLite3", "localhost", database.c_str(), nullptr, nullptr))
        return Fail("registering the data source");
    CDBConn reader;
    // The chain stops at the first failure. Dropping first lets a rerun on the same database file
    // succeed, where CREATE TABLE would otherwise meet the old table.
    if (!reader.Connect("QdbTourElements", "", "", 10) || !reader.Execute("DROP TABLE IF EXISTS TABLE1") ||
        !reader.Execute("CREATE TABLE TABLE1 (A text, B text, C integer, D integer, E integer PRIMARY KEY, "
                        "F double, G text, H numeric, I integer)"))
        return Fail("creating TABLE1 in the data source");
    tour::Step("created TABLE1 with those columns in the data source QdbTourElements (%s)", database.c_str());

    // Table1 and TABLE1 are the same table to SQLite, which ignores case in table names. The key
    // column E is also the primary key created above.
    CDBBind binder("QdbTourElements", "Table1", jetFile.c_str(), "E", 0);
    tour::Step("a binder for table %s, key column E, columns read from the Jet file",
               static_cast<const char *>(binder.GetTableName()));

    // The application's own texts: the binder keeps only their addresses.
    CString keys[] = {"1", "2", "3"};
    // Element ids start at 1 and array positions at 0, so names[1] belongs to element 2. The
    // arrays must stay alive and in place until the last ExecuteSQL.
    CString names[] = {"bolt M8", "bracket", "washer"};
    CString weights[] = {"0.012", "1.75", "0.002"};
    // An element is built up column by column: three calls with the same id make one row.
    for (unsigned long id = 0; id < 3; ++id) {
        if (!binder.SetRegistElementInfo(id + 1, "E", &keys[id], ADD) ||
            !binder.SetRegistElementInfo(id + 1, "A", &names[id], ADD) ||
            !binder.SetRegistElementInfo(id + 1, "F", &weights[id], ADD))
            return Fail("registering the elements");
    }
    if (!binder.ExecuteSQL())
        return Fail("writing the added elements");
    tour::Step("registered three elements as ADD and wrote them in one batch:");
    if (!ShowRows(reader))
        return false;

    // Assigning to the same CString is enough, since the binder holds its address; the element is
    // not registered again, only its status changes.
    names[1] = "bracket, zinc plated";
    weights[1] = "1.8";
    binder.SetChangeElementStatus(2, MODIFIED);
    binder.SetChangeElementStatus(3, DELETED);
    // Afterwards the table should hold element 1 unchanged and element 2 as "bracket, zinc plated"
    // with 1.8, while row 3 is gone.
    if (!binder.ExecuteSQL())
        return Fail("writing the changed and deleted elements");
    tour::Step("changed element 2's texts, marked it MODIFIED and element 3 DELETED, and ran the next batch:");
    if (!ShowRows(reader))
        return false;
    // The statuses are asked for and printed as found; they do not change the result of the
    // chapter.
    tour::Step("element 1 is %s again, element 3 is no longer registered (status %s)",
               binder.GetEleStatus(1) == ORIGINAL ? "ORIGINAL" : "not ORIGINAL",
               binder.GetEleStatus(3) == ERROR_ ? "ERROR_" : "still registered");
    return true;
}
