// Uses every family of the public headers the way an application does, so
// that building it under a newer C++ standard, with warnings as errors, shows
// whatever in the headers that standard rejects or warns about (comparison
// operators rewritten in C++20, deprecated conversions, removed library parts).
// Run, it makes a database file in a temporary folder and checks what it reads
// back.
#include <qdb/qdb.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Check only counts a failure, so later checks still run; main turns a nonzero count into exit
// status 1.
int g_failures = 0;

void Check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "families: %s failed\n", what);
        ++g_failures;
    }
}

// Answers IDOK at once, so that a message box asked for during the run does not wait for a user.
int QuietBox(const char *, UINT, UINT) { return IDOK; }

// Embedded installs the handler for one failing query and expects exactly 1 here.
int g_told = 0;
void CountDiagnostic(const QDBDIAGNOSTIC *diagnostic)
{
    if (diagnostic->eKind != QDBDIAG_STATEMENT)
        ++g_told;
}

// Record binding: the members are the record.
class Part : public CQDBTable {
public:
    // The base class gets the addresses of the members, so each must have the type its item kind
    // names: a CString for QDBITEM_STRING, an int for QDBITEM_INT. Update and Query are then
    // called without passing any values.
    Part()
    {
        RegisterTable("PARTS");
        RegisterDataItem("NAME", QDBITEM_STRING, &m_name);
        RegisterDataItem("COUNT", QDBITEM_INT, &m_count);
    }

    CString m_name;
    int m_count = 0;
};

void Host()
{
    CString text;
    // The cast comes before the shift: a 32-bit int cannot be shifted by 40. The result,
    // 1099511627776, needs more than 32 bits and so the %lld.
    text.Format("%s %lld", "qdb", static_cast<long long>(1) << 40);
    // Both operand orders are spelled out because C++20 also tries == with its operands swapped,
    // which can make overloads ambiguous.
    Check(text == "qdb 1099511627776", "CString == text");
    Check("qdb 1099511627776" == text, "text == CString");
    Check(text != CString("qdb"), "CString != CString");
    Check(CString("a") < CString("b") && "a" <= CString("a"), "CString ordering");

    CStringArray names;
    names.Add("first");
    names.Add(text.Left(3));
    Check(names.GetSize() == 2 && names[1] == "qdb", "CStringArray");

    CMapStringToString settings;
    settings.SetAt("unit", "mm");
    CString unit;
    Check(settings.Lookup("unit", unit) && unit == "mm", "CMapStringToString");

    CMemFile file;
    {
        CArchive out(&file, CArchive::store);
        // The cast fixes the stored type as LONG. The load below has to read the same types in the
        // same order.
        out << static_cast<LONG>(42) << text;
        out.Close();
    }
    // Storing left the position behind the last byte written, so loading has to start from the
    // beginning again.
    file.SeekToBegin();
    CArchive in(&file, CArchive::load);
    LONG number = 0;
    CString back;
    in >> number >> back;
    Check(number == 42 && back == text, "CArchive round trip");
}

void Embedded(const std::string &folder)
{
    CQDB db;
    // The folder is new and holds no such file; true lets the call create it.
    Check(db.OpenDB((folder + "/families.db").c_str(), true), "CQDB::OpenDB");
    Check(db.ExecCommand(" CREATE TABLE measures(probe TEXT, value REAL);") == 0, "CQDB::ExecCommand");

    CQDBQuery query("measures");
    query.AddField("probe", "");
    query.AddField("value", "");
    CString insert;
    // GetString is needed because Format is variadic and %s takes a plain character pointer.
    // Column list and placeholders come from the same query object.
    insert.Format(" INSERT INTO measures(%s) VALUES(%s);", query.MakeFieldString(true).GetString(),
                  query.MakeBindString(0).GetString());
    {
        // Closing the file waits for the statement to go.
        CQDBStatement statement = db.CompilePreparedQuery(insert);
        // The column order is asked of the query, not assumed, and each value is chosen by its
        // column's name.
        CStringArray order;
        query.GetFields(order, true);
        // Array indexes start at 0 and statement parameters at 1, so order[0] is bound as
        // parameter 1.
        for (int i = 0; i < order.GetSize(); ++i) {
            if (order[i] == "probe")
                statement.Bind(i + 1, CString("T1"));
            else
                statement.Bind(i + 1, 21.5);
        }
        statement.ExecCommand();
    }

    CQDBRecordSet rows = db.ExecQuery(" SELECT probe, value FROM measures;");
    // Fetch has to succeed before a value is read, and && stops there when there is no row. 21.5
    // is exact in binary, so == is a fair test.
    Check(rows.Fetch() && rows.GetValueText(0) == "T1" && rows.GetValueDouble(1) == 21.5, "CQDBRecordSet");
    // The variable rows lives until the function returns, which is after CloseDB, so its statement
    // is ended here by hand.
    rows.Finalize();

    {
        CQDBTransaction transaction(db);
        db.ExecCommand(" INSERT INTO measures VALUES('T2', 1.0);");
        Check(transaction.Commit(), "CQDBTransaction::Commit");
    }
    CArray<QDBFIELDINFO, const QDBFIELDINFO &> fields;
    // The size is tested first, so fields[1] is reached only when it exists; it is the value
    // column, declared REAL.
    Check(db.GetFieldInfo("measures", fields) && fields.GetSize() == 2 && fields[1].strType == "REAL",
          "CQDB::GetFieldInfo");
    Check(db.GetDBHandle() != nullptr, "CQDB::GetDBHandle");

    // The handler stays installed only around the failing query, and the previous one is put back
    // afterwards.
    const QDB_DIAGNOSTICS_HANDLER previous = QDBSetDiagnosticsHandler(&CountDiagnostic);
    try {
        db.ExecQuery(" SELECT * FROM nosuch;");
    } catch (CQDBException *e) {
        // 1 is SQLite's general error code, SQLITE_ERROR, which it gives for a missing table.
        Check(e->GetErrorDetail() == "no such table: nosuch" && e->GetExtendedErrorCode() == 1, "error detail");
        // The exception is caught by pointer, so the catcher has to release it.
        e->Delete();
    }
    QDBSetDiagnosticsHandler(previous);
    Check(g_told == 1, "diagnostics handler");
    db.CloseDB();
}

void Binding(const std::string &folder)
{
    Part parts;
    Check(parts.LoadDB((folder + "/parts.db").c_str(), true, false), "CQDBTable::LoadDB");
    parts.SetAdd();
    parts.m_name = "bolt";
    parts.m_count = 12;
    Check(parts.Update(-1), "CQDBTable::Update");
    Check(parts.Query() && parts.m_name == "bolt" && parts.m_count == 12, "CQDBTable::Query");
}

void GridStore(const std::string &folder)
{
    CDBControl store;
    // The CDBControl calls checked here report success as 0, unlike the true of OpenDB and LoadDB.
    Check(store.OpenDBFile((folder + "/grid.qdb").c_str()) == 0, "CDBControl::OpenDBFile");
    CStringArray names;
    CLongArray codes;
    names.Add("id");
    // The array holds pointers to long, allocated here and freed at the end of this function.
    // Names and codes run in parallel: "id" goes with 0, "name" with 3.
    codes.Add(new long(0));
    names.Add("name");
    codes.Add(new long(3));
    Check(store.CreateDBTable("staff", names, codes) == 0, "CDBControl::CreateDBTable");
    // The values are formatted into the text, here 1, 'Kim', so the quotes around a string belong
    // to the format.
    Check(store.InsertDBData("staff", "%d, '%s'", 1, "Kim") == 0, "CDBControl::InsertDBData");
    Check(store.GetDBDataAll(&store, "staff", 1, "name") == 0 && store.GetRowCount() >= 1, "CDBControl::GetDBDataAll");
    for (int i = 0; i < codes.GetSize(); ++i)
        delete codes.GetAt(i);
    // The pointers left in the array are dangling after the loop, so they are dropped.
    codes.RemoveAll();
}

void Odbc()
{
    // No data source of this name exists: the connection reports the failure.
    CDBConn conn;
    Check(!conn.Connect("QdbFamiliesNoSuchSource", "", "", 1), "CDBConn::Connect to a missing source");
    Check(!conn.IsConnected(), "CDBConn::IsConnected");
    CDBRs rs(&conn);
    (void)rs;
}

void Element()
{
    // The binder connects as it is made, so only its class-wide setting and
    // its status names are used here.
    const CString previous = CDBBind::GetPassword();
    // The setting is shared by the whole class, so the earlier value is saved before and restored
    // after.
    CDBBind::SetPassword("families");
    Check(CDBBind::GetPassword() == "families", "CDBBind password setting");
    CDBBind::SetPassword(previous);
    const eELEMENTSTATUS statuses[] = {ORIGINAL, ADD, MODIFIED, DELETED};
    Check(statuses[0] != statuses[1], "element statuses");
}

} // namespace

int main()
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/qdb-families-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("families: cannot create a temporary folder");
        return 1;
    }
    const std::string folder = pattern;
    const AFX_MESSAGEBOX_HANDLER previous = AfxSetMessageBoxHandler(&QuietBox);
    // An exception that reaches this point skips the remaining families; it is counted as a
    // failure, and the cleanup below still runs.
    try {
        Host();
        Embedded(folder);
        Binding(folder);
        GridStore(folder);
        Odbc();
        Element();
    } catch (CQDBException *e) {
        std::fprintf(stderr, "families: the database raised error %d\n", e->GetLastErrorCode());
        e->Delete();
        ++g_failures;
    }
    AfxSetMessageBoxHandler(previous);
    std::error_code ignored;
    // The overload with an error code does not throw for a file system error, so a failed removal
    // does not change the result.
    std::filesystem::remove_all(folder, ignored);
    std::printf("families: qdb %s (built with the headers of %s), %s\n", qdbVersion(), QDB_VERSION_STRING,
                g_failures ? "FAILED" : "every family works");
    return g_failures ? 1 : 0;
}
