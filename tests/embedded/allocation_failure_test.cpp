// Every member of the embedded-database classes and of the statement builder
// that allocates, run with each of its allocations failing in turn: what
// leaves it is a CQDBException (code 7, "Memory allocation failed.", or the
// error the member raises anyway) and nothing else, and nothing leaks (the
// sanitizer build checks that).
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qdb/qdb.h>

#include "support/raw_db.h"
#include "support/failing_new.h"
#include "support/test_support.h"

namespace {

using qdbtest::Allows;
using qdbtest::ArmedCall;
using qdbtest::Sweep;

using qdbtest::MemberCase;
using qdbtest::SweepAll;

// In the UTF-8 code page texts reach the engine as they are; in 949 every
// text is converted, which allocates.
class EmbeddedAllocations : public ::testing::TestWithParam<UINT> {
protected:
    // Both files are written through RawDb rather than the classes under test, and before any
    // sweep, so no counted allocation belongs to this preparation. Every test gets its own pair of
    // files, but the cases inside one test share them.
    void SetUp() override
    {
        qdbtest::RawDb raw(m_path);
        // The rows are chosen for the cursor cases, which order by age descending: the row aged 41
        // comes first, so they read a name too long to be kept without an allocation and a photo
        // of two bytes, not the NULL one of the row aged 7.
        ASSERT_EQ(raw.Exec("CREATE TABLE people(name TEXT, age INTEGER, photo BLOB, score REAL);"
                           "INSERT INTO people VALUES('a long name of more than fifteen bytes', 41, x'0102', 1.5);"
                           "INSERT INTO people VALUES('b', 7, NULL, 2.5);"
                           "CREATE VIEW adults AS SELECT * FROM people WHERE age > 18;"),
                  SQLITE_OK);
        qdbtest::RawDb other(m_otherPath);
        // A second people table with the same columns, beside a places table that the first file
        // lacks, so importing or merging meets both a name that is already there and one that is
        // new.
        ASSERT_EQ(other.Exec("CREATE TABLE people(name TEXT, age INTEGER, photo BLOB, score REAL);"
                             "INSERT INTO people VALUES('c', 3, NULL, 0.5);"
                             "CREATE TABLE places(city TEXT);"),
                  SQLITE_OK);
    }

    // A connection to the test file, opened unarmed.
    std::unique_ptr<CQDB> Open()
    {
        auto db = std::make_unique<CQDB>();
        // The file exists since SetUp, so false is enough here; the creating case passes true.
        db->OpenDB(m_path.c_str(), false);
        return db;
    }

    // A member of an open connection.
    MemberCase OnDb(const char *member, std::function<void(CQDB &)> call)
    {
        // The call is captured by value because this function's parameter is gone by the time the
        // sweep runs the case. Each run opens a connection of its own, so a run that was cut short
        // by a failing allocation hands no half-changed object to the next. Opening comes before
        // armed and closing after it, which keeps both out of the count.
        return {member, [this, call](const ArmedCall &armed) {
                    auto db = Open();
                    armed([&] { call(*db); });
                }};
    }

    // A member of a cursor on the people table, at its first row.
    MemberCase OnCursor(const char *member, std::function<void(CQDBRecordSet &)> call)
    {
        return {member, [this, call](const ArmedCall &armed) {
                    auto db = Open();
                    // The query runs unarmed, so only the cursor member itself is swept. The
                    // cursor is declared after the connection and is therefore destroyed before
                    // it.
                    CQDBRecordSet rs = db->ExecQuery("SELECT * FROM people ORDER BY age DESC");
                    armed([&] { call(rs); });
                }};
    }

    // A member of a statement with two parameters.
    MemberCase OnStatement(const char *member, std::function<void(CQDBStatement &)> call)
    {
        return {member, [this, call](const ArmedCall &armed) {
                    auto db = Open();
                    // Compiled before arming, for the same reason. The cases bind at most the
                    // first parameter, name; SQLite takes a parameter that was never bound as
                    // NULL, so the INSERT can still run without an age.
                    CQDBStatement st = db->CompilePreparedQuery("INSERT INTO people(name, age) VALUES(?, ?)");
                    armed([&] { call(st); });
                }};
    }

    // Must stay ahead of the two paths, which are initialised from it in order of declaration. The
    // code page below is set while the fixture is constructed, so it already holds in SetUp and
    // lasts for the whole test.
    qdbtest::TempDir m_dir;
    std::string m_path = m_dir.file("people.qdb");
    std::string m_otherPath = m_dir.file("other.qdb");
    qdbtest::CodePageScope m_codePage{GetParam()};
    // Longer than a CString keeps without an allocation of its own, and
    // converted in 949.
    const CString m_longText = qdbtest::InCodePage("한글 and more than fifteen bytes", GetParam()).c_str();
    qdbtest::QuietMessageBoxes m_boxes;
};

// Most cases need only an open connection and go through OnDb. Those that construct, open or
// create a database, or need a file cleared before each run, are written out, because OnDb has no
// place for unarmed work of that kind.
TEST_P(EmbeddedAllocations, ConnectionMembersLetOutNothingButCQDBException)
{
    const CString path = m_path.c_str(), other = m_otherPath.c_str();
    const CString fresh = m_dir.file("fresh-file-of-a-long-name.qdb").c_str();
    const CString exported = m_dir.file("exported-file-of-a-long-name.qdb").c_str();
    // Arguments are made before the member runs: the sweep counts the member's own allocations.
    const CString update = "UPDATE people SET name = name || '" + m_longText + "'";
    // The condition holds for both rows, also after the update above has run any number of times:
    // 'b' becomes 'b' followed by the long text, which still differs from the long text alone. The
    // query thus keeps finding rows, and the count below stays 2 when its case is reached.
    const CString select = "SELECT name FROM people WHERE name <> '" + m_longText + "'";
    const CString count = "SELECT count(*) FROM people WHERE name <> '" + m_longText + "'";
    // The order of the cases matters, since what one of them changes in the file is still there
    // for the next. DropField is given age, so the cases that name that column stand before it and
    // those after it do not use it.
    std::vector<MemberCase> cases = {
        {"CQDB::CQDB", [](const ArmedCall &armed) { armed([] { CQDB db; }); }},
        {"CQDB::OpenDB",
         [&](const ArmedCall &armed) {
             // Constructed outside the armed call and destroyed after it, so that the count is
             // OpenDB's alone; the constructor has the case above.
             CQDB db;
             armed([&] { db.OpenDB(path, false); });
         }},
        {"CQDB::OpenDB (creating)",
         [&](const ArmedCall &armed) {
             // The sweep repeats this case, and CreateDB below uses the same path. Without the
             // removal, only the first run would find no file and have to create one. When there
             // is nothing to remove, the call just reports an error, which is ignored.
             std::remove(fresh);
             CQDB db;
             armed([&] { db.OpenDB(fresh, true); });
         }},
        {"CQDB::CreateDB",
         [&](const ArmedCall &armed) {
             std::remove(fresh);
             CQDB db;
             armed([&] { db.CreateDB(fresh); });
         }},
        OnDb("CQDB::CloseDB", [](CQDB &db) { db.CloseDB(); }),
        OnDb("CQDB::CQDB(const CQDB &)", [](CQDB &db) { CQDB copy(db); }),
        OnDb("CQDB::operator=",
             [](CQDB &db) {
                 // The target lives inside the armed call, so its construction and destruction are
                 // swept along with the assignment.
                 CQDB target;
                 target = db;
             }),
        OnDb("CQDB::ExecCommand", [&](CQDB &db) { db.ExecCommand(update); }),
        OnDb("CQDB::ExecQuery", [&](CQDB &db) { db.ExecQuery(select); }),
        OnDb("CQDB::ExecScalar", [&](CQDB &db) { db.ExecScalar(count); }),
        OnDb("CQDB::CompilePreparedQuery", [&](CQDB &db) { db.CompilePreparedQuery(select); }),
        OnDb("CQDB::IsExistTable", [](CQDB &db) { db.IsExistTable("people"); }),
        OnDb("CQDB::GetTableCount", [](CQDB &db) { db.GetTableCount(); }),
        OnDb("CQDB::GetTableNames",
             [](CQDB &db) {
                 // The array is filled inside the armed call, so its own growth is among the
                 // allocations that fail.
                 CStringArray names;
                 db.GetTableNames(names);
             }),
        OnDb("CQDB::IsExistField", [](CQDB &db) { db.IsExistField("people", "age"); }),
        OnDb("CQDB::GetFieldCount", [](CQDB &db) { db.GetFieldCount("people"); }),
        OnDb("CQDB::GetFieldName", [](CQDB &db) { db.GetFieldName("people", 1); }),
        OnDb("CQDB::GetFieldIndex", [](CQDB &db) { db.GetFieldIndex("people", "score"); }),
        OnDb("CQDB::GetFieldMetaData", [](CQDB &db) { db.GetFieldMetaData("people", "age"); }),
        OnDb("CQDB::GetFieldNameAndTypes",
             [](CQDB &db) {
                 CMapStringToString map;
                 db.GetFieldNameAndTypes("people", map);
             }),
        OnDb("CQDB::AddField", [](CQDB &db) { db.AddField("people", "extra TEXT"); }),
        OnDb("CQDB::DropField", [](CQDB &db) { db.DropField("people", "age"); }),
        OnDb("CQDB::GetRecordCount", [](CQDB &db) { db.GetRecordCount("people"); }),
        OnDb("CQDB::ImportDB", [&](CQDB &db) { db.ImportDB(other); }),
        {"CQDB::ExportDB",
         [&](const ArmedCall &armed) {
             // The file left by the run before must go first, and unarmed, so that each run
             // exports to a path that is free.
             std::remove(exported);
             auto db = Open();
             armed([&] { db->ExportDB(exported); });
         }},
        OnDb("CQDB::MergeDB", [&](CQDB &db) { db.MergeDB(other, true); }),
        OnDb("CQDB::CompactDB", [](CQDB &db) { db.CompactDB(); }),
    };
    // Many cases hold references to the locals above, so the sweep has to finish within this
    // function.
    SweepAll(cases, Allows::qdbException);
}

// Overloads by index and by name are separate cases, as a lookup by name may allocate where an
// index does not.
TEST_P(EmbeddedAllocations, CursorStatementAndBlobMembersLetOutNothingButCQDBException)
{
    // Only receives the length of the blob; its value is not checked, since these cases are about
    // what leaves the call.
    int size = 0;
    const CString name = "name", photo = "photo";
    std::vector<MemberCase> cases = {
        OnCursor("CQDBRecordSet::CQDBRecordSet(const &)", [](CQDBRecordSet &rs) { CQDBRecordSet copy(rs); }),
        OnCursor("CQDBRecordSet::operator=",
                 [](CQDBRecordSet &rs) {
                     // The target already holds a copy of the cursor, so the assignment has
                     // something to replace; the statement case further down assigns to an empty
                     // target instead.
                     CQDBRecordSet target(rs);
                     target = rs;
                 }),
        OnCursor("CQDBRecordSet::MoveNext", [](CQDBRecordSet &rs) { rs.MoveNext(); }),
        OnCursor("CQDBRecordSet::Fetch", [](CQDBRecordSet &rs) { rs.Fetch(); }),
        OnCursor("CQDBRecordSet::GetFieldName", [](CQDBRecordSet &rs) { rs.GetFieldName(0); }),
        OnCursor("CQDBRecordSet::GetFieldIndex", [&](CQDBRecordSet &rs) { rs.GetFieldIndex(photo); }),
        OnCursor("CQDBRecordSet::IsFieldNull(name)", [&](CQDBRecordSet &rs) { rs.IsFieldNull(photo); }),
        OnCursor("CQDBRecordSet::GetValueText(index)", [](CQDBRecordSet &rs) { rs.GetValueText(0); }),
        OnCursor("CQDBRecordSet::GetValueText(name)", [&](CQDBRecordSet &rs) { rs.GetValueText(name); }),
        OnCursor("CQDBRecordSet::GetValueInt(name)", [](CQDBRecordSet &rs) { rs.GetValueInt(CString("age")); }),
        OnCursor("CQDBRecordSet::GetValueInt64(name)", [](CQDBRecordSet &rs) { rs.GetValueInt64(CString("age")); }),
        OnCursor("CQDBRecordSet::GetValueDouble(name)", [](CQDBRecordSet &rs) { rs.GetValueDouble(CString("score")); }),
        OnCursor("CQDBRecordSet::GetValueBlob(name)", [&](CQDBRecordSet &rs) { rs.GetValueBlob(photo, size); }),
        OnStatement("CQDBStatement::CQDBStatement(const &)", [](CQDBStatement &st) { CQDBStatement copy(st); }),
        OnStatement("CQDBStatement::operator=",
                    [](CQDBStatement &st) {
                        CQDBStatement target;
                        target = st;
                    }),
        OnStatement("CQDBStatement::Bind(text)", [&](CQDBStatement &st) { st.Bind(1, m_longText); }),
        OnStatement("CQDBStatement::Bind(blob)", [](CQDBStatement &st) { st.Bind(1, "\x01\x02", 2); }),
        OnStatement("CQDBStatement::ExecCommand",
                    [&](CQDBStatement &st) {
                        // Binding is part of the armed call: while one of its allocations fails,
                        // ExecCommand is not reached, and once they all succeed the sweep moves on
                        // to those of ExecCommand.
                        st.Bind(1, "x");
                        st.ExecCommand();
                    }),
        OnStatement("CQDBStatement::ExecQuery", [](CQDBStatement &st) { st.ExecQuery(); }),
        {"CQDBBlob::SetData and copies",
         [](const ArmedCall &armed) {
             CQDBBlob blob;
             // The bytes after the third are zero, so the length has to be passed and cannot be
             // found from the content.
             const unsigned char bytes[40] = {1, 2, 3};
             armed([&] {
                 blob.SetData(bytes, sizeof bytes);
                 // The data passes from blob to copy and from copy to assigned, so a failure can
                 // strike with none, one or two of the holders already filled; unwinding then
                 // destroys copy and assigned, while blob outlives the armed call.
                 CQDBBlob copy(blob);
                 CQDBBlob assigned;
                 assigned = copy;
             });
         }},
    };
    SweepAll(cases, Allows::qdbException);
}

TEST_P(EmbeddedAllocations, TextExceptionAndStatementBuilderMembersLetOutNothingButCQDBException)
{
    // Both inputs end in a zero, written out here and supplied by the literal below. Both begin
    // outside ASCII, so the conversions do more than widen or narrow single bytes.
    const unsigned short wide[] = {0xD55C, 0xAE00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 0};
    const unsigned char utf8[] = "\xED\x95\x9C\xEA\xB8\x80 and some more text";
    std::vector<MemberCase> cases = {
        {"CQDBUnicode::UnicodeToUTF8",
         [&](const ArmedCall &armed) {
             // The caller owns the returned buffer and releases it with free. It starts as null
             // because a failing run never assigns it, and free accepts null.
             unsigned char *out = nullptr;
             armed([&] { out = CQDBUnicode::UnicodeToUTF8(wide); });
             std::free(out);
         }},
        {"CQDBUnicode::UTF8ToUnicode",
         [&](const ArmedCall &armed) {
             unsigned short *out = nullptr;
             armed([&] { out = CQDBUnicode::UTF8ToUnicode(utf8); });
             std::free(out);
         }},
        {"CQDBUnicode::MBCSToUTF8",
         [&](const ArmedCall &armed) {
             // Made anew for every run, since the text is moved from and may be left empty. The
             // copy from m_longText is made before arming and is not counted.
             CString text = m_longText, out;
             armed([&] { CQDBUnicode::MBCSToUTF8(std::move(text), out); });
         }},
        {"CQDBUnicode::UTF8ToMBCS",
         [&](const ArmedCall &armed) {
             CString text = utf8, out;
             armed([&] { CQDBUnicode::UTF8ToMBCS(std::move(text), out); });
         }},
        {"CQDBException::GetErrorMessage",
         [&](const ArmedCall &armed) {
             // The exception is built unarmed, with its text, so that only the reading of the
             // message is swept.
             CQDBException e(7, m_longText, TRUE);
             char text[64];
             armed([&] { e.GetErrorMessage(text, sizeof text); });
         }},
        {"CQDBException::ReportError",
         [&](const ArmedCall &armed) {
             CQDBException e(-1, m_longText, TRUE);
             armed([&] { e.ReportError(MB_OK); });
         }},
        {"CQDBQuery: every member",
         [&](const ArmedCall &armed) {
             // The two arrays run in parallel: the name at an index belongs to the value at the
             // same index.
             CStringArray names, values;
             names.Add("name");
             values.Add(m_longText);
             // One sweep passes through all members in turn: a failure in one ends that run, and
             // later runs get further. The order counts, because fields, a condition and an order
             // must be present before the statements are built from them, and Reset, which gives
             // another table, comes last.
             armed([&] {
                 CQDBQuery query("people");
                 query.AddField("age", "41");
                 query.SetFields(names, values);
                 query.AddCondition("name", "x", "=", "AND");
                 query.AddOrder("age", true);
                 // Builds the statement kinds 0 to 3 from the same query.
                 for (unsigned int kind = 0; kind < 4; ++kind)
                     query.GetSQL(kind);
                 query.MakeFieldString(true);
                 query.MakeFieldEqualString();
                 query.MakeBindString(3);
                 query.MakeBindValueString();
                 CStringArray out;
                 query.GetFields(out, true);
                 query.Reset("places");
             });
         }},
    };
    SweepAll(cases, Allows::qdbException);
}

// A handler that allocates nothing, so that the sweep counts the library's
// allocations only, with every failure and statement told to it.
int g_told = 0;
void CountDiagnostic(const QDBDIAGNOSTIC *) { ++g_told; }

// Answers true every time and reads neither argument, so the cases can pass nullptr with it.
bool GoOn(const QDBPROGRESS *, void *) { return true; }

// Covers the calls that report to a callback while they work, with the diagnostics handler and the
// statement trace switched on, so that telling a failure or a statement is itself done under
// failing allocations.
TEST_P(EmbeddedAllocations, TransactionsColumnsWatchedWorkAndDiagnosticsLetOutNothingButCQDBException)
{
    // This setter and the next return what they replace. Neither belongs to a connection, so both
    // values are kept and put back after the sweep; otherwise later tests would run with this
    // handler and with tracing on.
    const QDB_DIAGNOSTICS_HANDLER previous = QDBSetDiagnosticsHandler(CountDiagnostic);
    const BOOL previousTrace = QDBSetStatementTrace(TRUE);
    const CString other = m_otherPath.c_str();
    const CString exported = m_dir.file("watched-export-of-a-long-name.qdb").c_str();
    const CString insert = "INSERT INTO people(name) VALUES('" + m_longText + "')";
    // This query fails even when every allocation succeeds, so each run has an error to tell the
    // handler, and that error is a CQDBException the sweep allows.
    const CString missing = "SELECT * FROM a_table_that_does_not_exist_" + m_longText;
    std::vector<MemberCase> cases = {
        OnDb("CQDBTransaction",
             [&](CQDB &db) {
                 // The inner transaction leaves its scope without Commit while the outer one is
                 // committed, so a complete run takes both endings. When an allocation fails in
                 // between, unwinding destroys those that exist, the inner one first.
                 CQDBTransaction outer(db);
                 db.ExecCommand(insert);
                 {
                     CQDBTransaction inner(db);
                     db.ExecCommand(insert);
                 }
                 outer.Commit();
             }),
        OnDb("CQDB::GetFieldInfo",
             [](CQDB &db) {
                 CArray<QDBFIELDINFO, const QDBFIELDINFO &> fields;
                 db.GetFieldInfo("people", fields);
             }),
        OnDb("CQDB::ImportDB (watched)", [&](CQDB &db) { db.ImportDB(other, GoOn, nullptr); }),
        {"CQDB::ExportDB (watched)",
         [&](const ArmedCall &armed) {
             // As with the plain export, each run needs the path free again.
             std::remove(exported);
             auto db = Open();
             armed([&] { db->ExportDB(exported, GoOn, nullptr); });
         }},
        OnDb("CQDB::MergeDB (watched)", [&](CQDB &db) { db.MergeDB(other, true, GoOn, nullptr); }),
        OnDb("CQDB::CompactDB (watched)", [](CQDB &db) { db.CompactDB(GoOn, nullptr); }),
        OnDb("failures told", [&](CQDB &db) { db.ExecQuery(missing); }),
    };
    SweepAll(cases, Allows::qdbException);
    QDBSetStatementTrace(previousTrace);
    QDBSetDiagnosticsHandler(previous);
    // Without this the sweep would pass just as well if the handler were never called.
    EXPECT_GT(g_told, 0);
}

// Each of the four tests runs once per code page, eight in all. The suffix matches the UINT
// parameter.
INSTANTIATE_TEST_SUITE_P(CodePages, EmbeddedAllocations, ::testing::Values(949u, 65001u));

} // namespace
