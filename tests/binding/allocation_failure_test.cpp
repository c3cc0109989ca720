// Every member of the record binding that allocates, run with each of its
// allocations failing in turn: a CQDBException (code 7, or the error the
// member raises anyway) is all that leaves it; the members that report by
// their result report false. Nothing leaks (the sanitizer build checks that).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binding_fixture.h"
#include "support/failing_new.h"

namespace {

using bindingtest::BoundTable;
using bindingtest::Record;
using qdbtest::Allows;
using qdbtest::ArmedCall;
using qdbtest::MemberCase;
using qdbtest::SweepAll;

// Table T of every item type with two records, made once; every run works on
// a copy, loaded and queried before the member runs.
class BindingAllocations : public ::testing::TestWithParam<UINT> {
protected:
    // Makes two files: the template that the runs copy, and another database with its own table T,
    // which the ImportDB case reads. A failed ASSERT here ends the setup and keeps the test body
    // from running.
    void SetUp() override
    {
        BoundTable table;
        Record record;
        table.RegisterTable("T");
        record.Register(table);
        ASSERT_TRUE(table.LoadDB(m_template.c_str(), true, false));
        for (int i = 0; i < 2; ++i) {
            record.Fill();
            // Set after Fill, so the two records hold 0 and 1 here whatever Fill put there.
            record.in = i;
            ASSERT_TRUE(table.SetAdd(false));
            ASSERT_TRUE(table.Update());
        }
        CQDB other;
        ASSERT_TRUE(other.OpenDB(m_other.c_str(), true));
        ASSERT_EQ(other.ExecCommand("CREATE TABLE T(FLAG, TEXT)"), 0);
        ASSERT_EQ(other.ExecCommand("INSERT INTO T VALUES(1, 'x')"), 0);
    }

    // Kept together on the heap, so handing the pointer out of Load does not move the table or the
    // record whose members are bound to it by address.
    struct Loaded {
        BoundTable table;
        Record record;
    };

    // A fresh copy of the file, loaded and queried.
    std::unique_ptr<Loaded> Load()
    {
        // Overwriting the copy discards what the run before did to it, such as deleted rows or a
        // created view, so each run starts from the same two records.
        std::filesystem::copy_file(m_template, m_path, std::filesystem::copy_options::overwrite_existing);
        auto loaded = std::make_unique<Loaded>();
        // The items are registered before LoadDB, in the same order of calls as in SetUp.
        loaded->table.RegisterTable("T");
        loaded->record.Register(loaded->table);
        loaded->table.LoadDB(m_path.c_str(), false, false);
        loaded->table.Query();
        return loaded;
    }

    // Wraps a call on a loaded table as a case. The case keeps this fixture's pointer, so it must
    // not outlive the test; the vectors that hold the cases are local to it.
    MemberCase On(const char *member, std::function<void(Loaded &)> call)
    {
        return {member, [this, call](const ArmedCall &armed) {
                    // Loading stays outside the armed call, so only the member's own allocations
                    // are made to fail. Each run needs a new table, because a member broken off
                    // halfway may leave the old one in any state.
                    auto loaded = Load();
                    armed([&] { call(*loaded); });
                }};
    }

    // Must stay the first member: the initializers of the three paths below call it, and being
    // destroyed last it outlives them.
    qdbtest::TempDir m_dir;
    std::string m_template = m_dir.file("template.qdb");
    std::string m_path = m_dir.file("bound.qdb");
    std::string m_other = m_dir.file("other.qdb");
    qdbtest::QuietMessageBoxes m_boxes;
    // In place before SetUp runs, so the template is made under the same code page as the runs
    // that copy it.
    qdbtest::CodePageScope m_codePage{GetParam()};
};

// Cases built with On start from a loaded table; the others prepare their own objects because they
// need a different start or an argument made beforehand. Where several members share a case, an
// early one that raises ends that run, and the later ones get their turn once the failing
// allocation lies beyond it.
TEST_P(BindingAllocations, TableMembersLetOutNothingButCQDBException)
{
    const CString path = m_path.c_str(), other = m_other.c_str();
    const CString exported = m_dir.file("exported-of-a-long-name.qdb").c_str();
    const CString where = "INN >= 0 AND TEXT <> 'a long text of a filter'";
    // Some cases capture the strings above by reference, which holds because SweepAll runs them
    // before this function returns.
    std::vector<MemberCase> cases = {
        {"CQDBTable::RegisterTable, RegisterDataItem",
         [&](const ArmedCall &armed) {
             // Made anew for each run and outside the armed call: a failed registration may leave
             // some items in the table, and the next run must not begin with them.
             BoundTable table;
             Record record;
             armed([&] {
                 table.RegisterTable("T");
                 record.Register(table);
             });
         }},
        {"CQDBTable::LoadDB",
         [&](const ArmedCall &armed) {
             // Load cannot serve here, since it calls LoadDB itself; copying and registering by
             // hand leaves LoadDB as the only armed call.
             std::filesystem::copy_file(m_template, m_path, std::filesystem::copy_options::overwrite_existing);
             BoundTable table;
             Record record;
             table.RegisterTable("T");
             record.Register(table);
             armed([&] { table.LoadDB(path, false, false); });
         }},
        On("CQDBTable::ClearItem", [](Loaded &l) { l.table.ClearItem(); }),
        On("CQDBTable::ClearAllDataItems", [](Loaded &l) { l.table.ClearAllDataItems(); }),
        On("CQDBTable::CheckDataItems", [](Loaded &l) { l.table.CheckDataItems(); }),
        On("CQDBTable::GetDDL", [](Loaded &l) { l.table.GetDDL(); }),
        On("CQDBTable::CreateTable", [](Loaded &l) { l.table.CreateTable(); }),
        On("CQDBTable::CreateTable(name)", [](Loaded &l) { l.table.CreateTable("U"); }),
        On("CQDBTable::CheckAllFields",
           [](Loaded &l) {
               // The template was made without this call, so CheckAllFields meets an item
               // registered after the file was created.
               l.table.RegisterDataItem("EXTRA", QDBITEM_INT, &l.record.in);
               l.table.CheckAllFields();
           }),
        On("CQDBTable::SetFilterQuery, SetSortQuery, GetQuery",
           [](Loaded &l) {
               l.table.SetFilterQuery("INN >= 0");
               l.table.SetSortQuery("INN DESC");
               l.table.GetQuery(false, true, true);
           }),
        On("CQDBTable::Query", [](Loaded &l) { l.table.Query(); }),
        On("CQDBTable::Move, MoveFirst, MoveLast, MoveNext, MovePrev",
           [](Loaded &l) {
               // MoveLast comes first so that MovePrev has a record to go back to, and MoveNext
               // one to return to.
               l.table.MoveLast();
               l.table.MovePrev();
               l.table.MoveNext();
               l.table.MoveFirst();
               l.table.Move(2);
           }),
        On("CQDBTable::AddRowIDCache",
           [](Loaded &l) {
               // Adds the row ids 100 to 139, in case a single call needs no new memory.
               for (int i = 0; i < 40; ++i)
                   l.table.AddRowIDCache(100 + i);
           }),
        On("CQDBTable::LoadRecord",
           [](Loaded &l) {
               // The query runs inside the armed call too, so a failure may come before LoadRecord
               // is reached, or in it with the record set still to be destroyed.
               CQDBRecordSet rs = l.table.GetQDB()->ExecQuery("SELECT * FROM T");
               l.table.LoadRecord(rs);
           }),
        On("CQDBTable::SetAdd, Update",
           [](Loaded &l) {
               l.table.SetAdd(false);
               l.table.Update();
           }),
        On("CQDBTable::SetEdit, Update",
           [](Loaded &l) {
               l.table.SetEdit();
               l.table.Update();
           }),
        On("CQDBTable::FullAdd", [](Loaded &l) { l.table.FullAdd(); }),
        On("CQDBTable::UpdateFieldDirect",
           [&](Loaded &l) { l.table.UpdateFieldDirect(l.table.GetCurRecordRowID(), "TEXT", where); }),
        On("CQDBTable::Delete", [](Loaded &l) { l.table.Delete(); }),
        On("CQDBTable::DeleteAll", [](Loaded &l) { l.table.DeleteAll("INN = 1"); }),
        On("CQDBTable::FindRecords",
           [&](Loaded &l) {
               // The array is filled inside the armed call, so its growth is among the allocations
               // that fail.
               CArray<__int64, __int64> rows;
               l.table.FindRecords(where, rows);
           }),
        On("CQDBTable::IsExistRecord", [&](Loaded &l) { l.table.IsExistRecord(where); }),
        On("CQDBTable::SetFieldAlias, RemoveFieldAlias",
           [](Loaded &l) {
               QDBALIAS_ITEM alias;
               alias.strAlias = "ALIAS";
               l.table.SetFieldAlias("TEXT", alias);
               l.table.RemoveFieldAlias("TEXT");
           }),
        On("CQDBTable::CreateView, GetRecordSetFromView, GetRecordCountFromView, GetViewFieldOrignalIndex, DropView",
           [](Loaded &l) {
               // The alias has to be set before CreateView, because the lookup of "ALIAS" below
               // goes by it; the view is dropped last, after its readers.
               QDBALIAS_ITEM alias;
               alias.strAlias = "ALIAS";
               l.table.SetFieldAlias("TEXT", alias);
               l.table.CreateView("V", "INN >= 0", "INN", true);
               l.table.GetRecordSetFromView("V");
               l.table.GetRecordCountFromView("V");
               l.table.GetViewFieldOrignalIndex("ALIAS");
               l.table.DropView("V");
           }),
        On("CQDBTable::CompactDB", [](Loaded &l) { l.table.CompactDB(); }),
        // The by-value path is made before the member runs, and moved in.
        {"CQDBTable::ImportDB",
         [&](const ArmedCall &armed) {
             auto loaded = Load();
             // Hides the outer path, which names the bound file. It is moved from below, so every
             // run needs its own.
             CString path = other;
             armed([&] { loaded->table.ImportDB(std::move(path)); });
         }},
        {"CQDBTable::ExportDB",
         [&](const ArmedCall &armed) {
             // An export from the run before would still be there; removing it gives each run the
             // same start. A file that does not exist is no error for remove.
             std::filesystem::remove(exported.GetString());
             auto loaded = Load();
             CString path = exported;
             armed([&] { loaded->table.ExportDB(std::move(path)); });
         }},
        On("CQDBTable::GetItemType, GetItemIndex, GetItemMap, GetItemCount",
           [](Loaded &l) {
               l.table.GetItemType("TEXT");
               l.table.GetItemIndex("TEXT");
               QDBITEM_MAP map;
               l.table.GetItemMap(map);
               l.table.GetItemCount();
           }),
        On("CQDBTable::GetFieldValueText, GetFieldName, GetFieldIndex, GetFieldCount",
           [](Loaded &l) {
               l.table.GetFieldValueText(8);
               l.table.GetFieldValueText(CString("TEXT"));
               l.table.GetFieldName(8);
               l.table.GetFieldIndex("TEXT");
               l.table.GetFieldCount();
           }),
    };
    SweepAll(cases, Allows::qdbException);
}

TEST_P(BindingAllocations, FieldMembersLetOutNothingButCQDBException)
{
    // The two Korean characters take 4 bytes in code page 949 and 6 in UTF-8, so the same text has
    // a different length in each run of the test.
    const CString text = qdbtest::InCodePage("한글 and a text of some length", GetParam()).c_str();
    std::vector<MemberCase> cases;
    struct FieldCase {
        const char *member;
        unsigned short vt;
    };
    // The fields get only the addresses of these variables. Being static they outlast every case,
    // but they also keep their values, so a run begins with whatever the last one stored.
    static CString stringValue;
    static double doubleValue;
    static int intValue;
    for (const FieldCase &f :
         {FieldCase{"CQDBField (text)", 8}, FieldCase{"CQDBField (double)", 5}, FieldCase{"CQDBField (int)", 3}}) {
        // Any vt other than 8 and 5 gets the int, so a further type in the list above needs its
        // own variable and branch here.
        void *data = f.vt == 8   ? static_cast<void *>(&stringValue)
                     : f.vt == 5 ? static_cast<void *>(&doubleValue)
                                 : static_cast<void *>(&intValue);
        // Captured by copy, because f and data are gone by the time SweepAll runs the cases after
        // the loop.
        cases.push_back({f.member, [=](const ArmedCall &armed) {
                             // Declared outside the armed call, so that it is destroyed after a
                             // failure in whatever state Init or SetValue left it.
                             CQDBField field;
                             armed([&] {
                                 field.Init("FIELD", data, f.vt, 0);
                                 field.SetValue(text);
                                 field.GetValue();
                             });
                         }});
    }
    SweepAll(cases, Allows::qdbException);
}

// Runs both tests once with 949, a double-byte code page, and once with 65001, which is UTF-8.
INSTANTIATE_TEST_SUITE_P(CodePages, BindingAllocations, ::testing::Values(949u, 65001u));

} // namespace
