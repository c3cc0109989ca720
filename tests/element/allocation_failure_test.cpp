// Every member of the element binder that allocates, run with each of its
// allocations failing in turn, on a table of the SQLite driver: the binder
// reports by its results, so nothing may leave it; nothing leaks (the
// sanitizer build checks that).
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include <qdb/qdb.h>

#include "element/binder_fixture.h"
#include "support/failing_new.h"

namespace {

using qdbtest::Allows;
using qdbtest::ArmedCall;
using qdbtest::MemberCase;
using qdbtest::SweepAll;

class BinderAllocations : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_table.ok())
            QDB_SKIP_OR_FAIL(m_table.missing());
    }

    std::unique_ptr<CDBBind> MakeBinder()
    {
        return std::make_unique<CDBBind>(m_table.dsn().c_str(), "Table1", m_table.jetFile().c_str(), "E", 1);
    }

    // A member of a binder holding one pending element of each status.
    MemberCase OnBinder(const char *member, std::function<void(CDBBind &)> call)
    {
        return {member, [this, call](const ArmedCall &armed) {
                    auto binder = MakeBinder();
                    binder->SetRegistElementInfo(1, "A", &m_text, ADD);
                    binder->SetRegistElementInfo(1, "E", &m_key, ADD);
                    binder->SetRegistElementInfo(2, "A", &m_text, MODIFIED);
                    binder->SetRegistElementInfo(2, "E", &m_key, MODIFIED);
                    armed([&] { call(*binder); });
                }};
    }

    qdbtest::BinderTable m_table{qdbtest::BinderServerCases(false)[1]};
    qdbtest::QuietMessageBoxes m_boxes;
    CString m_text = "a value of more than fifteen bytes";
    CString m_key = "7";
};

TEST_F(BinderAllocations, MembersLetOutNothing)
{
    ASSERT_EQ(std::string(qdbtest::BinderServerCases(false)[1].name), "SQLite");
    std::vector<MemberCase> cases = {
        OnBinder("CDBBind::SetRegistElementInfo", [this](CDBBind &b) { b.SetRegistElementInfo(3, "B", &m_text, ADD); }),
        OnBinder("CDBBind::SetChangeElementStatus, GetEleStatus",
                 [](CDBBind &b) {
                     b.SetChangeElementStatus(2, DELETED);
                     b.GetEleStatus(2);
                 }),
        OnBinder("CDBBind::SetLimitProcRowCount, SetPKDataSave, SetEqualDataNotCommit",
                 [](CDBBind &b) {
                     b.SetLimitProcRowCount(100);
                     b.SetPKDataSave(TRUE);
                     b.SetEqualDataNotCommit(TRUE);
                 }),
        OnBinder("CDBBind::ExecuteSQL", [](CDBBind &b) { b.ExecuteSQL(); }),
        OnBinder("CDBBind::ExecuteSQL (equal data held back)",
                 [](CDBBind &b) {
                     b.SetEqualDataNotCommit(TRUE);
                     b.ExecuteSQL();
                     CLongArray held;
                     b.GetEqualDataIndex(held);
                     for (int i = 0; i < held.GetSize(); ++i)
                         delete held.GetAt(i);
                     held.RemoveAll();
                 }),
        OnBinder("CDBBind::CleanUp", [](CDBBind &b) { b.CleanUp(); }),
        OnBinder("CDBBind::GetTableName", [](CDBBind &b) { b.GetTableName(); }),
        {"CDBBind::SetPassword, GetPassword",
         [](const ArmedCall &armed) {
             const CString saved = CDBBind::GetPassword(), password = "a password of some length";
             armed([&] {
                 CDBBind::SetPassword(password);
                 CDBBind::GetPassword();
             });
             CDBBind::SetPassword(saved);
         }},
    };
    SweepAll(cases, Allows::nothing);
}

// The binder cannot exist without its own connection object: failing that
// one allocation lets std::bad_alloc out of the constructor, as nothing else
// can report it; every later allocation of the constructor and the destructor
// lets nothing out.
TEST_F(BinderAllocations, TheConstructorLetsOutOnlyTheFailureToMakeItsConnection)
{
    const CString dsn = m_table.dsn().c_str(), jetFile = m_table.jetFile().c_str();
    const qdbtest::SweepResult result = qdbtest::Sweep::Run(Allows::nothing, [&](const ArmedCall &armed) {
        CString dsnArgument = dsn, jetArgument = jetFile;
        armed([&] {
            CDBBind binder(std::move(dsnArgument), "Table1", std::move(jetArgument), "E", 1);
            binder.SetRegistElementInfo(1, "A", &m_text, ADD);
        });
    });
    EXPECT_EQ(result.escapes, std::vector<std::string>{std::string("allocation 1: ") + typeid(std::bad_alloc).name()});
    EXPECT_GT(result.allocations, 10u);
}

} // namespace
