// The readers of outside files, run with each of their allocations failing
// in turn: the DAO classes let out CDaoException only (DAOERR_OUT_OF_MEMORY,
// or the error they raise anyway), the spreadsheet class nothing; nothing
// leaks and no reader program is left behind (the sanitizer build checks the
// leaks, NoChildLeft the programs).
#include <cerrno>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <qdb/host.h>

#include "support/failing_new.h"
#include "support/jet_fixture.h"
#include "support/limited_child.h"
#include "support/workbook.h"

namespace {

using qdbtest::Allows;
using qdbtest::ArmedCall;
using qdbtest::MemberCase;
using qdbtest::SweepAll;

using qdbtest::NoChildLeft;

TEST(ReaderAllocations, DaoMembersLetOutNothingButCDaoException)
{
    QDB_REQUIRE_JET_FIXTURES();
    qdbtest::TempDir folder;
    // Names this long outgrow the small buffer that common string classes keep inside themselves,
    // so copying one has to allocate and gives the sweep something to fail.
    const CString path = qdbtest::CopyJetFixture("jet4-types.mdb", folder, "a file of a long name.mdb").c_str();
    const CString missing = folder.file("a missing file of a long name.mdb").c_str();
    const CString table = "Table2 of a long name";
    std::vector<MemberCase> cases = {
        {"CDaoDatabase::Open",
         [&](const ArmedCall &armed) {
             // Only what runs inside armed is under test: the database object is made before it
             // and destroyed after it, so the allocations of its construction stay out of the
             // sweep.
             CDaoDatabase db;
             armed([&] { db.Open(path); });
         }},
        {"CDaoDatabase::Open (missing file)",
         [&](const ArmedCall &armed) {
             CDaoDatabase db;
             armed([&] { db.Open(missing); });
         }},
        {"CDaoTableDef::Open",
         [&](const ArmedCall &armed) {
             CDaoDatabase db;
             // Opening the database is preparation here, done outside armed, so a failed
             // allocation falls in the table's Open and not in this one.
             db.Open(path);
             CDaoTableDef def(&db);
             armed([&] { def.Open("Table2"); });
         }},
        {"CDaoTableDef::Open (missing table)",
         [&](const ArmedCall &armed) {
             CDaoDatabase db;
             db.Open(path);
             CDaoTableDef def(&db);
             armed([&] { def.Open(table); });
         }},
        {"CDaoTableDef::GetFieldInfo",
         [&](const ArmedCall &armed) {
             CDaoDatabase db;
             db.Open(path);
             CDaoTableDef def(&db);
             def.Open("Table2");
             CDaoFieldInfo info;
             armed([&] {
                 // Both forms of the call, by index and by name, share one armed run; an exception
                 // out of the first ends the run, so the second is reached only once the first
                 // gets through.
                 def.GetFieldInfo(88, info, AFX_DAO_ALL_INFO);
                 def.GetFieldInfo("column89", info, AFX_DAO_ALL_INFO);
             });
         }},
    };
    SweepAll(cases, Allows::daoException);
    EXPECT_TRUE(NoChildLeft());
}

TEST(ReaderAllocations, SpreadsheetMembersLetOutNothing)
{
    qdbtest::TempDir folder;
    const CString path = folder.file("a workbook of a long name.xlsx").c_str();
    ASSERT_TRUE(qdbtest::WriteWorkbook(path.GetString(), {"Summary", "a sheet of a long name"}, 1));
    std::vector<MemberCase> cases = {
        {"CXLControl::OpenXL",
         [&](const ArmedCall &armed) {
             CXLControl spreadsheet;
             // The armed call moves this string away, so each run of the case makes its own copy,
             // and makes it before armed so that the copying is not part of the test.
             CString file = path;
             armed([&] { spreadsheet.OpenXL(std::move(file), CString()); });
         }},
        {"CXLControl::SetActiveSheet, GetSheetName, GetActiveSheetName",
         [&](const ArmedCall &armed) {
             CXLControl spreadsheet;
             spreadsheet.OpenXL(path, CString());
             // Differs from the sheet name in the workbook by letter case alone, so finding the
             // sheet takes a match that ignores case.
             const CString sheet = "A SHEET OF A LONG NAME";
             armed([&] {
                 spreadsheet.SetActiveSheet(sheet);
                 spreadsheet.GetSheetName(0);
                 spreadsheet.GetActiveSheetName();
             });
         }},
    };
    SweepAll(cases, Allows::nothing);
}

} // namespace
