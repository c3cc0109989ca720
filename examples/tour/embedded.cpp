// The embedded-database chapter: a database file, a table, rows written with
// SQL and read back through a cursor and a scalar query.
#include <string>

#include <qdb/qdb.h>

#include "tour.h"

namespace {

// Runs one statement, for which 0 means success, and turns the outcome into a printed line and a
// bool, so that calls can be chained.
bool Run(CQDB &db, const CString &sql, const char *what)
{
    int rc = db.ExecCommand(sql);
    if (rc != 0) {
        tour::Step("could not %s (engine code %d)", what, rc);
        return false;
    }
    tour::Step("%s", what);
    return true;
}

} // namespace

bool TourEmbedded(const std::string &folder)
{
    tour::Chapter("Embedded database files");
    std::string path = folder + "/tour-embedded.db";
    try {
        CQDB db;
        if (!db.OpenDB(path.c_str(), true)) {
            tour::Step("could not create the database file %s", path.c_str());
            return false;
        }
        tour::Step("created the database file %s", db.GetPath().GetString());

        // The chain stops at the first statement that fails. The DELETE must precede the inserts:
        // the table survives an earlier run, and its UNIQUE names would refuse 'bolt M8' a second
        // time.
        if (!Run(db,
                 " CREATE TABLE IF NOT EXISTS parts(id INTEGER PRIMARY KEY, name TEXT UNIQUE, "
                 "weight REAL, stock INTEGER);",
                 "created the table parts (id, name, weight, stock)") ||
            !Run(db, " DELETE FROM parts;", "emptied it, in case an earlier tour left rows") ||
            !Run(db, " INSERT INTO parts(name, weight, stock) VALUES('bolt M8', 0.012, 1500);",
                 "added the part \"bolt M8\"") ||
            !Run(db, " INSERT INTO parts(name, weight, stock) VALUES('bracket', 0.85, 40);",
                 "added the part \"bracket\"") ||
            !Run(db, " INSERT INTO parts(name, weight, stock) VALUES('cover plate', 2.4, 7);",
                 "added the part \"cover plate\""))
            return false;
        // In SQLite an INTEGER PRIMARY KEY is the row id itself, and numbering in an emptied table
        // starts again at 1, so this prints 3.
        tour::Step("the last part got row id %lld", db.GetLastInsertedRecordIndex());

        // Called directly and not through Run, because here the failure is the wanted result.
        int rc = db.ExecCommand(" INSERT INTO parts(name, weight, stock) VALUES('bracket', 1.0, 1);");
        // This exception is never thrown; it is built on the stack just to turn the code into a
        // message.
        CQDBException refusal(static_cast<unsigned int>(rc), nullptr, FALSE);
        char message[256];
        refusal.GetErrorMessage(message, sizeof message);
        tour::Step("a second \"bracket\" was refused, as the names are unique: code %d, \"%s\"", rc, message);

        CQDBRecordSet parts = db.ExecQuery(" SELECT id, name, weight, stock FROM parts ORDER BY id;");
        tour::Step("read the parts back through a cursor of %d columns:", parts.GetFieldCount());
        // Values can be fetched by position, counted from 0, or by column name.
        while (parts.Fetch())
            tour::Step("  part %d: %s, %.3f kg, %lld in stock", parts.GetValueInt(0),
                       parts.GetValueText("name").GetString(), parts.GetValueDouble("weight"),
                       parts.GetValueInt64("stock"));
        // SQLite does not fully close a connection that still has an unfinalized statement, so the
        // cursor ends before CloseDB.
        parts.Finalize();

        // 1500 + 40 + 7 gives 1547; the refused bracket adds nothing.
        __int64 total = db.ExecScalar(" SELECT SUM(stock) FROM parts;");
        tour::Step("asked for one number: %lld parts are in stock altogether", total);

        db.CloseDB();
        tour::Step("closed the database file");
        return true;
    } catch (CQDBException *e) {
        return tour::Failed(e);
    }
}
