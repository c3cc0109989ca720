// The chapter on prepared statements, the statement builder, schema
// questions and whole-file export.
#include <string>

#include <qdb/qdb.h>

#include "tour.h"

namespace {

// Loads a few measurements through one prepared INSERT, queries them with a parameter, then
// extends the schema, lists it and exports the file. The builder supplies both the column list and
// the field order, and the binding loop follows that order, so the two must come from the same
// query object. The export comes last so that it carries the added column and the view. Database
// exceptions from any step end up in the single catch, which turns them into a false result.
struct Measurement {
    const char *probe;
    const char *unit;
    double value;
};

// The values are spread around the limits used below: three lie above 1.0 and two above 10. The
// apostrophe in O'Brien would end a quoted SQL literal, but as a bound value it needs no escaping.
const Measurement kMeasurements[] = {
    {"pressure sensor P-1", "bar", 4.25},
    {"temperature sensor T-7", "degC", 61.5},
    {"flow meter F-3", "m3/h", 12.0},
    {"O'Brien gauge", "mm", 0.35},
};

// Lists each table with its row count and its columns. Names are fetched by index and the types
// looked up by name, because walking the map would give hash order instead of column order.
void ShowSchema(CQDB &db)
{
    CStringArray tables;
    db.GetTableNames(tables);
    tour::Step("the file holds %d tables:", tables.GetSize());
    for (int t = 0; t < tables.GetSize(); ++t) {
        CMapStringToString types;
        db.GetFieldNameAndTypes(tables[t], types);
        tour::Step("  %s, %lld rows, %d columns:", tables[t].GetString(), db.GetRecordCount(tables[t]),
                   db.GetFieldCount(tables[t]));
        for (int c = 0; c < db.GetFieldCount(tables[t]); ++c) {
            const CString name = db.GetFieldName(tables[t], c);
            // Fresh for each column, so a name the map lacks prints an empty type and not the
            // previous column's.
            CString type;
            types.Lookup(name, type);
            tour::Step("    %s, declared as \"%s\"", name.GetString(), type.GetString());
        }
    }
}

} // namespace

bool TourStatements(const std::string &folder)
{
    tour::Chapter("Prepared statements, schema questions and export");
    const std::string path = folder + "/tour-statements.db";
    const std::string exportPath = folder + "/tour-statements-export.db";
    try {
        CQDB db;
        if (!db.OpenDB(path.c_str(), true)) {
            tour::Step("could not create the database file %s", path.c_str());
            return false;
        }
        // A tour run again in the same folder starts with an empty table, which keeps the counts
        // below at four and two.
        db.ExecCommand(" DROP TABLE IF EXISTS readings;");
        db.ExecCommand(" CREATE TABLE readings(id INTEGER PRIMARY KEY AUTOINCREMENT, probe TEXT NOT NULL, "
                       "unit TEXT, value REAL);");
        tour::Step("created the table readings in %s", path.c_str());

        // The builder writes the parameter list; the statement is compiled once.
        CQDBQuery query("readings");
        query.AddField("probe", "");
        query.AddField("unit", "");
        query.AddField("value", "");
        CStringArray order;
        query.GetFields(order, true);
        CString insertSql;
        // GetString is needed because Format takes variable arguments, and %s expects a plain
        // character pointer.
        insertSql.Format(" INSERT INTO [readings](%s) VALUES(%s) ", query.MakeFieldString(true).GetString(),
                         query.MakeBindString(0).GetString());
        tour::Step("the statement builder wrote:%s", insertSql.GetString());

        // Without an explicit transaction SQLite would commit every INSERT on its own.
        db.ExecCommand(" BEGIN;");
        CQDBStatement insert = db.CompilePreparedQuery(insertSql);
        for (const Measurement &m : kMeasurements) {
            // Parameters follow the builder's field order.
            for (int i = 0; i < order.GetSize(); ++i) {
                // SQL parameters count from 1 and the array from 0, hence i + 1. All three are
                // bound again for each measurement, so no value carries over from the row before.
                if (order[i] == "probe")
                    insert.Bind(i + 1, CString(m.probe));
                else if (order[i] == "unit")
                    insert.Bind(i + 1, CString(m.unit));
                else
                    insert.Bind(i + 1, m.value);
            }
            insert.ExecCommand();
        }
        db.ExecCommand(" COMMIT;");
        tour::Step("compiled it once and ran it for %d readings in one transaction, quotes and all",
                   static_cast<int>(sizeof kMeasurements / sizeof kMeasurements[0]));

        CQDBStatement select = db.CompilePreparedQuery(" SELECT probe, value, unit FROM readings WHERE value > ?;");
        // Only values strictly above 1.0 match: 4.25, 61.5 and 12.0 are listed, 0.35 is not.
        select.Bind(1, 1.0);
        CQDBRecordSet above = select.ExecQuery();
        tour::Step("asked with a parameter for the readings above 1.0:");
        // Result columns count from 0, unlike the parameters: 0 is probe, 1 value and 2 unit, as
        // the SELECT names them.
        while (above.Fetch())
            tour::Step("  %s: %.2f %s", above.GetValueText(0).GetString(), above.GetValueDouble(1),
                       above.GetValueText(2).GetString());
        // Ends the cursor before the statements below change the schema.
        above.Finalize();

        // IF NOT EXISTS matters on a second run in the same folder: dropping the table does not
        // drop the view.
        db.ExecCommand(" CREATE VIEW IF NOT EXISTS high_readings AS SELECT * FROM readings WHERE value > 10;");
        // The rows already stored read as 0 in the new column, through its default.
        db.AddField("readings", "checked INTEGER DEFAULT 0");
        tour::Step("added the column checked to readings, and a view of the high readings");
        ShowSchema(db);
        tour::Step("the column probe is described as \"%s\"", db.GetFieldMetaData("readings", "probe").GetString());

        if (!db.ExportDB(exportPath.c_str())) {
            tour::Step("could not export to %s", exportPath.c_str());
            return false;
        }
        CQDB exported;
        exported.OpenDB(exportPath.c_str(), false);
        // Counting through the view shows that it was exported too: of the four readings, 61.5 and
        // 12.0 are above 10, so it holds two.
        tour::Step("exported the tables and the view to %s: %lld readings there, %lld of them high", exportPath.c_str(),
                   exported.GetRecordCount("readings"), exported.ExecScalar(" SELECT COUNT(*) FROM high_readings;"));
        tour::Step("exporting onto the open file itself is refused: %s",
                   db.ExportDB(path.c_str()) ? "it was not (a fault)" : "refused");
        return true;
    } catch (CQDBException *e) {
        // Failed also releases the exception, so e must not be used after this call.
        return tour::Failed(e);
    }
}
