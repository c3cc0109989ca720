// qdb jet FILE [TABLE]: the tables and columns of a Jet or ACE file as the
// element binder reads them: through the DAO classes, names upper-cased,
// each column's DAO type, its ordinal and the binder's column index (the
// ordinal's low 8 bits), and whether it is required.
#include <cstdio>
#include <vector>

#include "commands.h"
#include "encoding.h"
#include "output.h"

namespace qdbtool {

namespace {

// An empty table name stands for every table. bSystem matters only in that case, as a named table
// is shown whatever its attributes.
struct JetRequest {
    std::string file;
    std::string table;
    bool bSystem = false;
    FormatChoice format;
};

// A type outside this list gives an empty name; its row still carries the number in the dao_type
// column.
const char *DaoTypeName(short type)
{
    switch (type) {
    case dbBoolean: return "Boolean";
    case dbByte: return "Byte";
    case dbInteger: return "Integer";
    case dbLong: return "Long";
    case dbCurrency: return "Currency";
    case dbSingle: return "Single";
    case dbDouble: return "Double";
    case dbDate: return "Date";
    case dbBinary: return "Binary";
    case dbText: return "Text";
    case dbLongBinary: return "Long Binary";
    case dbMemo: return "Memo";
    case dbGUID: return "GUID";
    case dbDecimal: return "Decimal";
    default: return "";
    }
}

// The tables asked for: the one named, or every table of the file (Jet's own with --system).
std::vector<CString> TablesToShow(CDaoDatabase &database, const JetRequest &request)
{
    // The name is not looked up here, so one that does not exist comes to light when RunJet opens
    // it.
    if (!request.table.empty())
        return {ArgumentText(request.table, "the table name")};
    std::vector<CString> tables;
    for (int i = 0; i < database.GetTableDefCount(); ++i) {
        CDaoTableDefInfo info;
        database.GetTableDefInfo(i, info);
        // Compared with the whole mask instead of with zero, so that a table having just some of
        // the bits is not taken for a system table.
        if (request.bSystem || (info.m_lAttributes & dbSystemObject) != dbSystemObject)
            tables.push_back(info.m_strName);
    }
    return tables;
}

// Writes one row per column while reading, so if a later table fails, the rows before it still go
// out through the destructor of Output. DAO exceptions are not caught here; they reach main, which
// turns them into words and exit status 1.
void RunJet(const JetRequest &request)
{
    CDaoDatabase database;
    // Opened before the writer begins, so a file that cannot be opened produces no header.
    database.Open(ArgumentText(request.file, "the file name"));
    Output out;
    const auto writer = MakeResultWriter(request.format, out);
    // These nine names must keep the number and order of the cells passed to Row below.
    writer->Begin({"table", "column", "name", "type", "dao_type", "size", "ordinal", "index", "required"});
    for (const CString &name : TablesToShow(database, request)) {
        // Declared inside the loop so that each table is closed before the next is opened, and all
        // of them before the database they point to.
        CDaoTableDef table(&database);
        table.Open(name);
        for (short i = 0; i < table.GetFieldCount(); ++i) {
            CDaoFieldInfo field;
            // The full level is needed: by default GetFieldInfo fills only the primary members,
            // which leave out the ordinal position and the required flag.
            table.GetFieldInfo(i, field, AFX_DAO_ALL_INFO);
            // MakeUpper changes the string in place, so it works on a copy and the stored spelling
            // remains for the "name" cell.
            CString column = field.m_strName;
            column.MakeUpper();
            // The last number is the index: ordinal 5 gives 5, and ordinal 261 gives 5 as well
            // (261 - 256), so in a table with more than 256 columns two of them can share an
            // index.
            const std::string numbers[] = {std::to_string(field.m_nType), std::to_string(field.m_lSize),
                                           std::to_string(field.m_nOrdinalPosition),
                                           std::to_string(field.m_nOrdinalPosition & 0xFF)};
            // The table name is asked of the opened definition, not copied from the argument.
            writer->Row({{CellKind::Text, table.GetName().str()},
                         {CellKind::Text, column.str()},
                         {CellKind::Text, field.m_strName.str()},
                         {CellKind::Text, DaoTypeName(field.m_nType)},
                         {CellKind::Integer, numbers[0]},
                         {CellKind::Integer, numbers[1]},
                         {CellKind::Integer, numbers[2]},
                         {CellKind::Integer, numbers[3]},
                         {CellKind::Text, field.m_bRequired ? "yes" : "no"}});
        }
    }
    writer->End();
    out.Flush();
}

} // namespace

void AddJetCommand(CLI::App &app, Invocation &invocation)
{
    // Held by the callbacks as well, since the parser fills it and RunJet reads it after this
    // function has returned.
    auto request = std::make_shared<JetRequest>();
    CLI::App *jet = AddSubcommand(
        app, "jet", "A Jet file's tables and columns as the element binder reads them",
        "List the columns of TABLE of a Jet or ACE file (every table without TABLE) as the element binder "
        "reads them: one row per column with its table, its name upper-cased as the binder matches it, "
        "its name as the file stores it, its DAO type (name and code), size, ordinal, the binder's column "
        "index (the ordinal's low 8 bits) and whether it is required. Names are matched without regard "
        "to letter case.");
    jet->add_option("file", request->file, "The Jet (.mdb) or ACE (.accdb) file")->required()->type_name("FILE");
    jet->add_option("table", request->table, "The table (default: every table)")->type_name("TABLE");
    jet->add_flag("--system", request->bSystem, "Without TABLE: Jet's own MSys tables too");
    AddFormatOptions(*jet, request->format);
    AddCommonOptions(*jet, invocation);
    jet->callback([request, &invocation] { invocation.work = [request] { RunJet(*request); }; });
}

} // namespace qdbtool
