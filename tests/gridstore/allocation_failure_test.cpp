// Every member of the grid-table store that allocates, run with each of its
// allocations failing in turn: the store reports by its results and message
// boxes, so nothing may leave it; nothing leaks (the sanitizer build checks).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store_fixture.h"
#include "support/failing_new.h"
#include "support/workbook.h"

namespace gridtest {
namespace {

using qdbtest::Allows;
using qdbtest::ArmedCall;
using qdbtest::MemberCase;
using qdbtest::SweepAll;

// Each test runs once per code page given by the parameter. A case never touches the template: it
// works on a copy made by Open, or on a store without a file.
class StoreAllocations : public ::testing::TestWithParam<UINT> {
protected:
    void SetUp() override
    {
        RawDb raw(m_template);
        // The first name has 32 bytes, more than the 15 that libstdc++ keeps inside a std::string,
        // so copies of it in such strings need the heap.
        raw.Exec("CREATE TABLE people(name TEXT, age INTEGER);"
                 "INSERT INTO people VALUES('a name longer than fifteen bytes', 30), ('Lee', 25);");
        ASSERT_TRUE(qdbtest::WriteWorkbook(m_workbook, {"Summary", "Data"}));
    }

    // A store on a fresh copy of the file, loaded with the people table.
    std::unique_ptr<CDBControl> Open()
    {
        // A case calls Open again for each run, so the copy of the run before is already there;
        // without overwrite_existing copy_file would throw. Every run thus starts from the same
        // two rows, whatever the last one changed.
        std::filesystem::copy_file(m_template, m_path, std::filesystem::copy_options::overwrite_existing);
        auto store = std::make_unique<CDBControl>();
        store->OpenDBFile(m_path.c_str());
        // The store is its own target here, so it holds a matrix of 2 rows and 2 columns when the
        // call under test begins.
        store->GetDBDataAll(store.get(), "people", 0, "");
        return store;
    }

    // Builds a case for a call that needs only a loaded store. Open runs before armed is called,
    // so only the member's own call is exposed to failing allocations, not the setting up.
    MemberCase On(const char *member, std::function<void(CDBControl &)> call)
    {
        // The lambda keeps its own copy of call but only a pointer to the fixture, so the case
        // must not outlive the test.
        return {member, [this, call](const ArmedCall &armed) {
                    auto store = Open();
                    armed([&] { call(*store); });
                }};
    }

    // Members are made in this order: the three paths are built from m_dir, so it must stay above
    // them.
    qdbtest::TempDir m_dir;
    std::string m_template = m_dir.file("template.qdb");
    std::string m_path = m_dir.file("store.qdb");
    std::string m_workbook = m_dir.file("report.xlsx");
    qdbtest::QuietMessageBoxes m_boxes;
    qdbtest::CodePageScope m_codePage{GetParam()};
};

// Cases written out in full, not through On, need arguments made before arming or a store without
// a file.
TEST_P(StoreAllocations, MembersLetOutNothing)
{
    const CString path = m_path.c_str(), workbook = m_workbook.c_str();
    const CString longText = InCodePage("한글 and a text of some length", GetParam()).c_str();
    std::vector<MemberCase> cases = {
        {"CDBControl::CDBControl", [](const ArmedCall &armed) { armed([] { CDBControl store; }); }},
        {"CDBControl::OpenDBFile",
         [&](const ArmedCall &armed) {
             CDBControl store;
             // The argument is made outside the armed call and moved in, so building it is not
             // among the allocations that fail.
             CString copy = path;
             armed([&] { store.OpenDBFile(std::move(copy)); });
         }},
        On("CDBControl::SetRowCount, SetColumnCount",
           [](CDBControl &s) {
               // Both counts grow from the loaded 2 by 2, so the call has to make new rows as well
               // as new cells in the old ones.
               s.SetRowCount(20);
               s.SetColumnCount(6);
           }),
        On("CDBControl::InsertRow", [](CDBControl &s) { s.InsertRow(1); }),
        On("CDBControl::DeleteAllItems", [](CDBControl &s) { s.DeleteAllItems(); }),
        On("CDBControl::GetStringData", [](CDBControl &s) { s.GetStringData(0, 0); }),
        {"CDBControl::SetStringData",
         [&](const ArmedCall &armed) {
             auto store = Open();
             CString text = longText;
             armed([&] { store->SetStringData(1, 1, std::move(text)); });
         }},
        On("CDBControl::GetDBDataAll", [](CDBControl &s) { s.GetDBDataAll(&s, "people", 1, "age"); }),
        {"CDBControl::RunQueryDirect",
         [&](const ArmedCall &armed) {
             auto store = Open();
             CString sql = "UPDATE people SET name = name || 'x'", error;
             armed([&] { store->RunQueryDirect(std::move(sql), error, TRUE); });
         }},
        {"CDBControl::RunQueryDirectEx",
         [&](const ArmedCall &armed) {
             auto store = Open();
             CString sql = "SELECT * FROM people ORDER BY age";
             armed([&] { store->RunQueryDirectEx(std::move(sql), store.get(), 0); });
         }},
        {"CDBControl::CreateDBTable(names)",
         [&](const ArmedCall &armed) {
             auto store = Open();
             CStringArray columns;
             columns.Add("a TEXT");
             columns.Add("b INTEGER");
             armed([&] { store->CreateDBTable("t", columns); });
         }},
        {"CDBControl::CreateDBTable(names, types)",
         [&](const ArmedCall &armed) {
             auto store = Open();
             CStringArray names;
             names.Add("a");
             CLongArray types;
             types.Add(new long(1));
             armed([&] { store->CreateDBTable("t", names, types); });
         }},
        On("CDBControl::DeleteTable", [](CDBControl &s) { s.DeleteTable("people"); }),
        On("CDBControl::InsertDBData", [](CDBControl &s) { s.InsertDBData("people", "'%s', %d", "Kim", 30); }),
        On("CDBControl::DeleteDBData", [](CDBControl &s) { s.DeleteDBData("people", "name", "Lee"); }),
        {"CDBControl::ModifyData",
         [&](const ArmedCall &armed) {
             auto store = Open();
             // The two field arrays are static and shared by all stores. ModifyData refuses a list
             // whose length differs from the fields of the last query, so the two values below
             // stand for name and age.
             store->GetFieldNameAndType("people", CDBControl::m_szFieldNameArray, CDBControl::m_nFiledTypeArray);
             CStringArray values;
             values.Add("Lee");
             values.Add("26");
             armed([&] { store->ModifyData("people", "name", "Lee", values); });
         }},
        On("CDBControl::GetTableName",
           [](CDBControl &s) {
               CStringArray names;
               s.GetTableName(names);
           }),
        On("CDBControl::GetCountData", [](CDBControl &s) { s.GetCountData("people"); }),
        On("CDBControl::GetFieldNameAndType",
           [](CDBControl &s) {
               CStringArray names;
               CLongArray types;
               s.GetFieldNameAndType("people", names, types);
               // The longs belong to the caller and are deleted one by one. The loop goes by
               // GetSize, so it also fits a list that a failed allocation left short or empty.
               for (int i = 0; i < types.GetSize(); ++i)
                   delete types.GetAt(i);
               // Drops the pointers, which now point to deleted longs.
               types.RemoveAll();
           }),
        On("CDBControl::GetFiledType", [](CDBControl &s) { s.GetFiledType("people", 0); }),
        On("CDBControl::SinkWithTavGrid",
           [](CDBControl &s) {
               CGridCtrl grid;
               s.SinkWithTavGrid(&grid, "people", -1, 0, TRUE, TRUE, 0, "");
           }),
        {"CDBControl::SetDBSinkWithExcel",
         [&](const ArmedCall &armed) {
             // This store opens no database file; the workbook written in SetUp is all it reads,
             // and "Data" is the second of its two sheets.
             CDBControl store;
             CString file = workbook;
             armed([&] { store.SetDBSinkWithExcel(std::move(file), "Data"); });
         }},
    };
    // The cases hold references to path, workbook and longText, so the sweep has to run while
    // these locals live.
    SweepAll(cases, Allows::nothing);
}

// 949 is the Korean code page and 65001 is UTF-8, so the Korean part of longText has different
// bytes and a different length in each.
INSTANTIATE_TEST_SUITE_P(CodePages, StoreAllocations, ::testing::Values(949u, 65001u));

} // namespace
} // namespace gridtest
