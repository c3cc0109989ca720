// qdb info FILE: the tables of a file with their row counts, the views, and
// the columns of each with their exact types (CQDB::GetFieldInfo, the
// engine's own description), as text or as JSON.
#include <string_view>
#include <vector>

#include "commands.h"
#include "database.h"
#include "encoding.h"
#include "failure.h"
#include "json.h"
#include "output.h"

namespace qdbtool {

namespace {

// The parser writes straight into these members, so they hold their final values only once parsing
// is over and RunInfo starts.
struct InfoRequest {
    std::string file;
    bool bJson = false;
};

using Fields = CArray<QDBFIELDINFO, const QDBFIELDINFO &>;

// One table or view. ReadSchema fills it in two passes: name and kind from the schema list, then
// the row count and the columns.
struct SchemaObject {
    // Raw bytes, not yet converted: the SQL that ReadSchema builds has to name the object with
    // exactly these, and the writers convert them for display.
    std::string stored; // the name as the engine keeps it
    bool bView = false;
    // Stays -1 for a view, where neither writer prints it.
    long long rows = -1; // tables only
    Fields fields;
};

// Text in quotes of its kind, each of them within doubled: '...' a literal,
// "..." an identifier.
std::string Quoted(std::string_view text, char quote)
{
    // With the double quote as its kind, a"b becomes "a""b", so a quote within a name cannot end
    // the identifier early.
    std::string quoted(1, quote);
    for (const char c : text) {
        quoted += c;
        if (c == quote)
            quoted += quote;
    }
    return quoted + quote;
}

// Takes the value by pointer and length instead of as a CString, so the bytes arrive as stored and
// an embedded zero does not cut them short.
std::string StoredText(const CQDBRecordSet &rs, int column)
{
    int size = 0;
    const void *bytes = rs.GetValueBlob(column, size);
    return std::string(static_cast<const char *>(bytes), static_cast<size_t>(size));
}

// The columns of a table whose name the engine keeps in the application's
// code page (its own SQL made it so): GetFieldInfo, which hands the name to
// the engine in UTF-8, does not find it, so the same description is read
// with the stored bytes.
void ReadFieldsByStoredName(CQDB &db, const std::string &stored, Fields &fields)
{
    CQDBRecordSet rs = db.ExecQuery(
        ("SELECT name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(" + Quoted(stored, '\'') + ")")
            .c_str());
    // Values are fetched by position, so the indexes here must follow the order of the SELECT
    // list.
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QDBFIELDINFO field;
        field.strName = NameInCodePage(StoredText(rs, 0));
        field.strType = NameInCodePage(StoredText(rs, 1));
        field.bNotNull = rs.GetValueInt(2) != 0;
        field.strDefault = NameInCodePage(StoredText(rs, 3));
        // 0 for a column outside the primary key, else its place in the key counted from 1.
        field.nPrimaryKey = rs.GetValueInt(4);
        field.nHidden = rs.GetValueInt(5);
        fields.Add(field);
    }
}

// Lists the objects first and describes them afterwards. An exception from any of the queries
// leaves the function, so the caller gets the whole schema or none of it.
std::vector<SchemaObject> ReadSchema(CQDB &db)
{
    std::vector<SchemaObject> objects;
    {
        // The comparison type = 'view' yields 0 for tables and 1 for views, which puts the tables
        // first; rowid then orders each group. The filter looks at the type alone, so tables the
        // engine keeps for itself, such as sqlite_sequence, are listed too. The enclosing block
        // ends this record set before the loop below runs further queries.
        CQDBRecordSet rs = db.ExecQuery(
            "SELECT type, name FROM sqlite_master WHERE type IN ('table', 'view') ORDER BY type = 'view', rowid");
        for (; !rs.IsEOF(); rs.MoveNext()) {
            SchemaObject object;
            object.bView = rs.GetValueText(0) == "view";
            object.stored = StoredText(rs, 1);
            objects.push_back(std::move(object));
        }
    }
    for (SchemaObject &object : objects) {
        // A view is not counted, as that would run its whole query. The identifier is built from
        // the stored bytes, so it also matches a name that is not valid UTF-8.
        if (!object.bView)
            object.rows = db.ExecScalar(("SELECT COUNT(*) FROM " + Quoted(object.stored, '"')).c_str());
        // The validity test comes first and short-circuits: a name that is not UTF-8 goes straight
        // to the reading by stored bytes, which also serves when GetFieldInfo answers false.
        if (!IsValidUtf8(object.stored) || !db.GetFieldInfo(NameInCodePage(object.stored), object.fields))
            ReadFieldsByStoredName(db, object.stored, object.fields);
    }
    return objects;
}

// Builds the line in the order of a column definition and leaves out what is absent, for example
// "ID INTEGER NOT NULL PRIMARY KEY (1)".
std::string Describe(const QDBFIELDINFO &field)
{
    std::string text = ForTerminal(field.strName.str());
    if (!field.strType.IsEmpty())
        text += " " + ForTerminal(field.strType.str());
    if (field.bNotNull)
        text += " NOT NULL";
    if (!field.strDefault.IsEmpty())
        text += " DEFAULT " + ForTerminal(field.strDefault.str());
    // The number is the column's place in the key: a key over A and B shows (1) at A and (2) at B.
    if (field.nPrimaryKey > 0)
        text += " PRIMARY KEY (" + std::to_string(field.nPrimaryKey) + ")";
    // The engine's codes: 1 is a hidden column of a virtual table, 2 a generated column computed
    // when read, 3 one that is stored. Ordinary columns have 0 and get no suffix.
    if (field.nHidden == 1)
        text += " HIDDEN";
    else if (field.nHidden > 1)
        text += field.nHidden == 2 ? " GENERATED VIRTUAL" : " GENERATED STORED";
    return text;
}

// Only tables are counted and the views are the remainder: three objects with one view among them
// give "2 tables, 1 view".
void WriteText(const std::string &file, const std::vector<SchemaObject> &objects, Output &out)
{
    size_t tables = 0;
    for (const SchemaObject &object : objects)
        tables += object.bView ? 0 : 1;
    out.Write(file + ": " + std::to_string(tables) + (tables == 1 ? " table, " : " tables, ") +
              std::to_string(objects.size() - tables) + (objects.size() - tables == 1 ? " view\n" : " views\n"));
    for (const SchemaObject &object : objects) {
        std::string line = object.bView ? "view " : "table ";
        line += NameForTerminal(object.stored);
        if (!object.bView)
            line += ": " + std::to_string(object.rows) + (object.rows == 1 ? " row" : " rows");
        out.Write(line + "\n");
        for (int i = 0; i < object.fields.GetSize(); ++i)
            out.Write("  " + Describe(object.fields[i]) + "\n");
    }
}

// Conversion has to come before escaping, because AppendJsonString expects UTF-8 and works on
// single bytes.
void AppendJsonText(std::string &out, const CString &text)
{
    std::string utf8;
    AppendAsUtf8(text.str(), utf8);
    AppendJsonString(out, utf8);
}

// Appends directly to the output's buffer and calls Written() once at the end, so the whole
// document is held in memory until it is complete.
void WriteJson(const std::string &file, const std::vector<SchemaObject> &objects, Output &out)
{
    std::string &json = out.buffer();
    json += "{\"file\":";
    // The file name comes as typed on the terminal; ArgumentText brings it to the code page, the
    // encoding AppendJsonText converts from.
    AppendJsonText(json, ArgumentText(file, "the file name"));
    // Goes through all objects twice, tables and then views, so both keys are present even when a
    // list is empty.
    for (const bool views : {false, true}) {
        json += views ? ",\"views\":[" : ",\"tables\":[";
        // Tracks the comma by what was written, not by loop index, since the objects skipped for
        // being of the other kind would make an index test put a comma in front of the first
        // entry.
        bool first = true;
        for (const SchemaObject &object : objects) {
            if (object.bView != views)
                continue;
            json += first ? "{\"name\":" : ",{\"name\":";
            first = false;
            std::string name;
            // Object names are still stored bytes and need the conversion that can tell UTF-8 from
            // code page text; the column texts below are CStrings and go through AppendJsonText.
            AppendNameAsUtf8(object.stored, name);
            AppendJsonString(json, name);
            if (!views)
                json += ",\"rows\":" + std::to_string(object.rows);
            json += ",\"columns\":[";
            for (int i = 0; i < object.fields.GetSize(); ++i) {
                const QDBFIELDINFO &field = object.fields[i];
                json += i == 0 ? "{\"name\":" : ",{\"name\":";
                AppendJsonText(json, field.strName);
                json += ",\"type\":";
                AppendJsonText(json, field.strType);
                // The explicit std::string is needed because two plain character pointers cannot
                // be joined with +.
                json += std::string(",\"not_null\":") + (field.bNotNull ? "true" : "false") + ",\"default\":";
                if (field.strDefault.IsEmpty())
                    json += "null";
                else
                    AppendJsonText(json, field.strDefault);
                json += ",\"primary_key\":" + std::to_string(field.nPrimaryKey) +
                        ",\"hidden\":" + std::to_string(field.nHidden) + "}";
            }
            json += "]}";
        }
        json += "]";
    }
    json += "}\n";
    out.Written();
}

// The schema is read completely before the Output exists, so a failing query leaves nothing on
// standard output.
void RunInfo(const InfoRequest &request)
{
    CQDB db;
    OpenExistingDatabase(db, request.file);
    std::vector<SchemaObject> objects;
    try {
        // The exception arrives as a pointer and WordsOf releases it, so it must not be used after
        // that call.
        objects = ReadSchema(db);
    } catch (CQDBException *e) {
        throw WorkFailure("info: " + WordsOf(e));
    }
    Output out;
    if (request.bJson)
        WriteJson(request.file, objects, out);
    else
        WriteText(request.file, objects, out);
    // Flushing here lets a failed write be reported: the destructor of Output writes the rest too,
    // but ignores errors.
    out.Flush();
}

} // namespace

void AddInfoCommand(CLI::App &app, Invocation &invocation)
{
    // Shared because the options refer to its members during parsing and the work reads them
    // later, both after this function has returned. The lambdas hold copies of the pointer and
    // keep it alive.
    auto request = std::make_shared<InfoRequest>();
    CLI::App *info =
        AddSubcommand(app, "info", "The tables with their row counts, the views, and their columns",
                      "Describe FILE: its tables with their row counts, then its views, each with its columns as the "
                      "engine describes them (type as declared, NOT NULL, default, place in the primary key, hidden or "
                      "generated). Names the engine keeps in valid UTF-8 are read as UTF-8, others as text of the "
                      "code page (an application's own SQL writes its names in its code page).");
    info->add_option("file", request->file, "The database file")->required()->type_name("FILE");
    info->add_flag("--json", request->bJson,
                   "Write one JSON object (UTF-8): {\"file\", \"tables\": [{\"name\", \"rows\", \"columns\": "
                   "[{\"name\", \"type\", \"not_null\", \"default\", \"primary_key\", \"hidden\"}]}], \"views\": "
                   "[{\"name\", \"columns\"}]}");
    AddCommonOptions(*info, invocation);
    // Parsing only stores the work; main runs it after setting the code page, on which the name
    // conversions depend.
    info->callback([request, &invocation] { invocation.work = [request] { RunInfo(*request); }; });
}

} // namespace qdbtool
