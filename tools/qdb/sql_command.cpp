// qdb sql FILE SQL: every statement of the text in turn, each committed as it
// runs. A statement that yields columns (its compiled form has a column
// count above 0, asked of the engine through the connection's borrowed
// handle) is a query: it runs through a cursor and its rows are written in
// the chosen format. Any other statement is a command and runs as one
// (CQDB::ExecCommand), writing nothing. The first statement that fails ends
// the run; the ones before it stay done.
#include <array>
#include <charconv>
#include <vector>

#include <sqlite3.h>

#include "commands.h"
#include "database.h"
#include "encoding.h"
#include "failure.h"
#include "output.h"

namespace qdbtool {

namespace {

struct SqlRequest {
    std::string file;
    std::string sql;
    FormatChoice format;
};

struct Statement {
    CString text;
    bool bQuery = false;
};

// The next statement of the text at rest, which moves past it; false at the
// end of the text. The engine compiles it here only to tell where it ends and
// whether it yields columns; a text it cannot compile is handed to the
// library, which raises with the engine's words.
bool NextStatement(CQDB &db, const char *&rest, Statement &next)
{
    while (*rest != '\0') {
        sqlite3_stmt *probe = nullptr;
        const char *tail = rest;
        if (sqlite3_prepare_v2(db.GetDBHandle(), rest, -1, &probe, &tail) != SQLITE_OK) {
            db.ExecQuery(rest);
            throw WorkFailure(NameForTerminal(sqlite3_errmsg(db.GetDBHandle())));
        }
        const char *begin = rest;
        rest = tail;
        if (probe == nullptr) // blanks or a comment
            continue;
        next.bQuery = sqlite3_column_count(probe) > 0;
        sqlite3_finalize(probe);
        next.text = CString(begin, static_cast<int>(tail - begin));
        return true;
    }
    return false;
}

// Runs one query and writes its rows: the per-row path of the tool.
void RunQuery(CQDB &db, const CString &sql, ResultWriter &writer)
{
    CQDBRecordSet rs = db.ExecQuery(sql);
    const int count = rs.GetFieldCount();
    ColumnNames columns;
    for (int i = 0; i < count; ++i)
        columns.push_back(rs.GetFieldName(i).str());
    writer.Begin(columns);

    // Reused from row to row: the texts the cells point into, and the integers' digits.
    std::vector<CString> texts(static_cast<size_t>(count));
    std::vector<std::array<char, 24>> digits(static_cast<size_t>(count));
    std::vector<Cell> cells(static_cast<size_t>(count));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        for (int i = 0; i < count; ++i) {
            const auto at = static_cast<size_t>(i);
            Cell &cell = cells[at];
            switch (rs.GetFieldType(i)) {
            case 1: {
                char *begin = digits[at].data();
                const auto written = std::to_chars(begin, begin + digits[at].size(), rs.GetValueInt64(i));
                cell = {CellKind::Integer, std::string_view(begin, static_cast<size_t>(written.ptr - begin))};
                break;
            }
            case 2: // the engine's own text of a real ("%!.15g"), as the sqlite3 shell prints it
                texts[at] = rs.GetValueText(i);
                cell = {CellKind::Real, texts[at].str()};
                break;
            case 3:
                texts[at] = rs.GetValueText(i);
                cell = {CellKind::Text, texts[at].str()};
                break;
            case 4: {
                int size = 0;
                const void *bytes = rs.GetValueBlob(i, size);
                cell = {CellKind::Blob, std::string_view(static_cast<const char *>(bytes), static_cast<size_t>(size))};
                break;
            }
            default: cell = {CellKind::Null, {}};
            }
        }
        writer.Row(cells);
    }
    writer.End();
}

void RunCommand(CQDB &db, const CString &sql)
{
    ForgetLibraryWords();
    const int code = db.ExecCommand(sql);
    if (code == 0)
        return;
    const std::string words = TakeLibraryWords();
    throw WorkFailure((words.empty() ? std::string("the engine refused it") : words) + " (code " +
                      std::to_string(code) + ")");
}

void RunSql(const SqlRequest &request)
{
    CQDB db;
    OpenExistingDatabase(db, request.file);
    const CString text = ArgumentText(request.sql, "the SQL text");
    Output out;
    const auto writer = MakeResultWriter(request.format, out);
    const char *rest = text.GetString();
    Statement statement;
    for (int number = 1;; ++number) {
        try {
            if (!NextStatement(db, rest, statement))
                break;
            if (statement.bQuery)
                RunQuery(db, statement.text, *writer);
            else
                RunCommand(db, statement.text);
        } catch (CQDBException *e) {
            out.Flush();
            throw WorkFailure("sql: statement " + std::to_string(number) + ": " + WordsOf(e));
        } catch (const WorkFailure &failure) {
            out.Flush();
            throw WorkFailure("sql: statement " + std::to_string(number) + ": " + failure.what());
        }
    }
    out.Flush();
}

} // namespace

void AddSqlCommand(CLI::App &app, Invocation &invocation)
{
    auto request = std::make_shared<SqlRequest>();
    CLI::App *sql = AddSubcommand(
        app, "sql", "Run SQL statements and write the rows of the queries",
        "Run the statements of SQL on FILE, one after another, each committed as it runs (unless the text "
        "begins a transaction itself). A statement that yields columns (its compiled form has a column "
        "count above 0: SELECT, a PRAGMA that answers, VALUES, ... RETURNING) is a query and runs through "
        "a cursor, writing its rows; any other is a command and writes nothing. The first statement that "
        "fails ends the run (exit status 1); those before it stay done. The text reaches the engine in "
        "the application's code page, as the application's own SQL does.");
    sql->add_option("file", request->file, "The database file")->required()->type_name("FILE");
    sql->add_option("sql", request->sql, "The SQL text: one statement or several, separated by ;")
        ->required()
        ->type_name("SQL");
    AddFormatOptions(*sql, request->format);
    AddCommonOptions(*sql, invocation);
    sql->callback([request, &invocation] { invocation.work = [request] { RunSql(*request); }; });
}

} // namespace qdbtool
