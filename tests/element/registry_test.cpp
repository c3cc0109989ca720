// The binder's element registry, statuses, key saving, column list and the
// statements it refuses to build. These binders have no server: their data
// source does not exist, so every statement that is built fails to execute,
// and the trace shows what was built.
#include <memory>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include <qdb/qdb.h>

#include "element/binder_fixture.h"
#include "support/limited_child.h"

namespace {

static_assert(std::is_abstract_v<IDBBind> && !std::is_base_of_v<IDBBind, CDBBind>);

class OfflineBinder : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDB_REQUIRE_JET_FIXTURES();
        qdbtest::PrivateOdbcIni();
        m_jetFile = qdbtest::CopyJetFixture("jet4-types.mdb", m_folder);
    }

    // A binder on a data source that does not exist (its failed connection
    // shows a message box, recorded here).
    std::unique_ptr<CDBBind> MakeBinder(const char *table = "Table1", const char *key = "E", int autoIncrease = 0,
                                        const std::string &jetFile = "")
    {
        return std::make_unique<CDBBind>(qdbtest::FreshName("QdbNoSuchDsn").c_str(), table,
                                         (jetFile.empty() ? m_jetFile : jetFile).c_str(), key, autoIncrease);
    }

    // Runs a batch that must fail, and returns the statements it built.
    std::vector<std::string> FailingBatch(CDBBind &binder)
    {
        m_trace.Clear();
        EXPECT_FALSE(binder.ExecuteSQL());
        return m_trace.Statements();
    }

    qdbtest::TempDir m_folder;
    std::string m_jetFile;
    qdbtest::MessageBoxRecorder m_boxes;
    qdbtest::TraceRecorder m_trace;
};

TEST_F(OfflineBinder, LimitAcceptsItsOwnValueAndAnIdAboveDropsEveryElement)
{
    auto binder = MakeBinder();
    CString a("x"), b("y");
    EXPECT_TRUE(binder->SetRegistElementInfo(1, "A", &a, ADD));
    EXPECT_TRUE(binder->SetRegistElementInfo(2000, "A", &b, MODIFIED));
    EXPECT_FALSE(binder->SetRegistElementInfo(2001, "A", &a, ADD));
    EXPECT_EQ(binder->GetEleStatus(1), ERROR_);
    EXPECT_EQ(binder->GetEleStatus(2000), ERROR_);
    EXPECT_EQ(binder->GetEleStatus(2001), ERROR_);
    EXPECT_TRUE(binder->ExecuteSQL()); // nothing is pending any more

    struct LimitCase {
        unsigned long limit;
        int accepted;
    };
    for (LimitCase c :
         {LimitCase{0, FALSE}, LimitCase{10000000, FALSE}, LimitCase{9999999, TRUE}, LimitCase{1, TRUE}}) {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(binder->SetLimitProcRowCount(c.limit), c.accepted);
    }
    // The limit is now 1: the refused values above left it alone.
    EXPECT_TRUE(binder->SetRegistElementInfo(1, "A", &a, ADD));
    EXPECT_FALSE(binder->SetRegistElementInfo(2, "A", &a, ADD));
    EXPECT_EQ(binder->GetEleStatus(1), ERROR_);
}

TEST_F(OfflineBinder, RegistrationKeepsDataInOrderAndTheLatestStatus)
{
    auto binder = MakeBinder();
    CString a("Kim"), b("Lee"), f("2.5");
    EXPECT_TRUE(binder->SetRegistElementInfo(5, "a", &a, ORIGINAL)); // lower case matches upper-cased A
    EXPECT_TRUE(binder->SetRegistElementInfo(5, "B", &b, ADD));
    EXPECT_TRUE(binder->SetRegistElementInfo(5, "F", &f, MODIFIED));
    EXPECT_EQ(binder->GetEleStatus(5), MODIFIED);

    for (const char *column : {"Z", "", "A ", " A"}) {
        SCOPED_TRACE(column);
        EXPECT_FALSE(binder->SetRegistElementInfo(5, column, &a, DELETED));
    }
    EXPECT_EQ(binder->GetEleStatus(5), MODIFIED);
    EXPECT_FALSE(binder->SetChangeElementStatus(6, ADD));
    EXPECT_EQ(binder->GetEleStatus(6), ERROR_);

    EXPECT_TRUE(binder->SetChangeElementStatus(5, ADD));
    a = "O'Brien";
    // The id occurs once: one statement, built from the texts as they are now.
    EXPECT_EQ(FailingBatch(*binder),
              std::vector<std::string>{"INSERT INTO TABLE1 (A,B,F) VALUES ('O''Brien','Lee',2.500000)"});
    EXPECT_EQ(binder->GetEleStatus(5), ADD); // not executed, still pending

    // Any status is stored, also ERROR_; such an element has no statement.
    EXPECT_TRUE(binder->SetChangeElementStatus(5, ERROR_));
    EXPECT_EQ(binder->GetEleStatus(5), ERROR_);
    EXPECT_TRUE(FailingBatch(*binder).empty());

    EXPECT_TRUE(binder->CleanUp());
    EXPECT_EQ(binder->GetEleStatus(5), ERROR_);
    EXPECT_FALSE(binder->SetChangeElementStatus(5, ADD));
    EXPECT_TRUE(binder->ExecuteSQL());
}

TEST_F(OfflineBinder, SavedKeyIsReadAtRegistrationAndNeverInvented)
{
    auto binder = MakeBinder();
    binder->SetPKDataSave(1);
    CString key(" 42abc"), name("Kim");
    ASSERT_TRUE(binder->SetRegistElementInfo(1, "A", &name, MODIFIED));
    ASSERT_TRUE(binder->SetRegistElementInfo(1, "E", &key, MODIFIED));
    key = "7"; // too late: the key was saved at registration
    EXPECT_EQ(FailingBatch(*binder), std::vector<std::string>{"UPDATE TABLE1 SET A = 'Kim' WHERE E = 42"});
    binder->SetChangeElementStatus(1, DELETED);
    EXPECT_EQ(FailingBatch(*binder), std::vector<std::string>{"DELETE FROM TABLE1  WHERE E = 42"});

    // No saved key: the key column was registered before key saving, or never.
    auto before = MakeBinder();
    CString other("8");
    ASSERT_TRUE(before->SetRegistElementInfo(1, "E", &other, DELETED));
    ASSERT_TRUE(before->SetRegistElementInfo(2, "A", &name, MODIFIED));
    before->SetPKDataSave(1);
    EXPECT_TRUE(FailingBatch(*before).empty());
    EXPECT_EQ(before->GetEleStatus(1), DELETED);
    before->SetChangeElementStatus(1, ORIGINAL);
    EXPECT_TRUE(FailingBatch(*before).empty());
    EXPECT_EQ(before->GetEleStatus(2), MODIFIED);
    // With key saving on, CleanUp stops at the first element without a saved
    // key: that one is unregistered, the later ones stay.
    EXPECT_FALSE(before->CleanUp());
    EXPECT_EQ(before->GetEleStatus(1), ERROR_);
    EXPECT_EQ(before->GetEleStatus(2), MODIFIED);

    // A saved key goes with its element: after CleanUp (key saving off at the
    // time) the id comes back without one, and its UPDATE is refused rather
    // than sent to the old row.
    auto stale = MakeBinder();
    stale->SetPKDataSave(1);
    CString oldKey("5");
    ASSERT_TRUE(stale->SetRegistElementInfo(1, "E", &oldKey, ORIGINAL));
    stale->SetPKDataSave(0);
    ASSERT_TRUE(stale->CleanUp());
    stale->SetPKDataSave(1);
    ASSERT_TRUE(stale->SetRegistElementInfo(1, "A", &name, MODIFIED));
    EXPECT_TRUE(FailingBatch(*stale).empty());

    // A null text for the key makes the registration fail.
    auto nullKey = MakeBinder();
    nullKey->SetPKDataSave(1);
    EXPECT_FALSE(nullKey->SetRegistElementInfo(3, "E", nullptr, MODIFIED));
}

TEST_F(OfflineBinder, StatementsWithoutContentAreRefusedBeforeExecution)
{
    CString key("7"), name("Kim");
    struct Datum {
        const char *column;
        const CString *text;
    };
    struct RefusedCase {
        const char *what;
        eELEMENTSTATUS status;
        std::vector<Datum> data;
        const char *keyColumn;
    };
    const RefusedCase cases[] = {
        {"an update of only the key", MODIFIED, {{"E", &key}, {"E", &key}}, "E"},
        {"an update without a key datum", MODIFIED, {{"A", &name}}, "E"},
        {"a delete without a key datum", DELETED, {{"A", &name}}, "E"},
        {"a key column the table lacks", DELETED, {{"A", &name}}, "NOPE"},
        {"a null text", ADD, {{"A", nullptr}, {"E", &key}}, "E"},
        {"a status above DELETED", static_cast<eELEMENTSTATUS>(7), {{"A", &name}, {"E", &key}}, "E"},
    };
    for (const RefusedCase &c : cases) {
        SCOPED_TRACE(c.what);
        auto binder = MakeBinder("Table1", c.keyColumn);
        for (const Datum &datum : c.data)
            ASSERT_TRUE(binder->SetRegistElementInfo(9, datum.column, const_cast<CString *>(datum.text), ADD));
        binder->SetChangeElementStatus(9, c.status);
        EXPECT_TRUE(FailingBatch(*binder).empty());
        EXPECT_EQ(binder->GetEleStatus(9), c.status);
    }

    // An insert of the key alone has its value: it is built and sent.
    auto keyOnly = MakeBinder();
    ASSERT_TRUE(keyOnly->SetRegistElementInfo(9, "E", &key, ADD));
    EXPECT_EQ(FailingBatch(*keyOnly), std::vector<std::string>{"INSERT INTO TABLE1 (E) VALUES (7)"});
}

TEST_F(OfflineBinder, ShortOrEmptyColumnListRefusesRegistrations)
{
    const std::string emptyFile = qdbtest::CopyJetFixture("jet4-empty.mdb", m_folder);
    struct DiscoveryCase {
        const char *what;
        std::string jetFile;
        const char *table;
    };
    const DiscoveryCase cases[] = {
        {"a missing file", m_folder.file("missing.mdb"), "Table1"},
        {"a missing table", m_jetFile, "NoSuchTable"},
        {"a file without tables", emptyFile, "Table1"},
    };
    CString text("x");
    for (const DiscoveryCase &c : cases) {
        SCOPED_TRACE(c.what);
        auto binder = MakeBinder(c.table, "A", 0, c.jetFile);
        CString upper(c.table);
        upper.MakeUpper();
        EXPECT_EQ(binder->GetTableName(), upper);
        EXPECT_FALSE(binder->SetRegistElementInfo(1, "A", &text, ADD));
        EXPECT_TRUE(binder->ExecuteSQL());
    }
}

// The first 92,658 bytes of jet3-types.mdb made libmdb grow to 3 GB inside
// the binder's constructor and abort the application: run in a child with a
// memory limit. The binder now learns no columns, as for any unreadable file.
TEST_F(OfflineBinder, ATruncatedJetFileLeavesNoColumnsAndTheApplicationRunning)
{
    const std::string truncated = qdbtest::DamagedJetFixture("jet3-types.mdb", m_folder, 92658);
    const std::string sound = qdbtest::CopyJetFixture("jet3-types.mdb", m_folder, "sound.mdb");
    const qdbtest::ChildOutcome outcome = qdbtest::RunInLimitedChild(
        [&] {
            CString text("x");
            if (MakeBinder("Table1", "E", 0, truncated)->SetRegistElementInfo(1, "A", &text, ADD))
                return 10;
            return MakeBinder("Table1", "E", 0, sound)->SetRegistElementInfo(1, "A", &text, ADD) ? 0 : 11;
        },
        size_t(1) << 30, 120);
    EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
}

TEST_F(OfflineBinder, ColumnsAreListedUpperCasedAndWideTablesComplete)
{
    CString a("5"), b("five"), last("89th");
    auto lower = MakeBinder("table3", "a");
    EXPECT_EQ(lower->GetTableName(), "TABLE3");
    ASSERT_TRUE(lower->SetRegistElementInfo(1, "A", &a, ADD));
    ASSERT_TRUE(lower->SetRegistElementInfo(1, "b", &b, ADD));
    EXPECT_EQ(FailingBatch(*lower), std::vector<std::string>{"INSERT INTO TABLE3 (A,B) VALUES (5,'five')"});

    auto wide = MakeBinder("Table2", "column1");
    ASSERT_TRUE(wide->SetRegistElementInfo(1, "column89", &last, MODIFIED));
    ASSERT_TRUE(wide->SetRegistElementInfo(1, "COLUMN1", &a, MODIFIED));
    EXPECT_EQ(FailingBatch(*wide), std::vector<std::string>{"UPDATE TABLE2 SET COLUMN89 = '89th' WHERE COLUMN1 = '5'"});
}

TEST_F(OfflineBinder, FailedConnectionIsShownOnceAndFailsOnlyPendingBatches)
{
    m_boxes.clear();
    auto binder = MakeBinder();
    ASSERT_EQ(m_boxes.boxes().size(), 1u);
    EXPECT_NE(m_boxes.boxes().front().text.find("state : IM002"), std::string::npos) << m_boxes.boxes().front().text;
    EXPECT_TRUE(binder->ExecuteSQL());

    CString a("x");
    ASSERT_TRUE(binder->SetRegistElementInfo(1, "A", &a, ORIGINAL));
    EXPECT_TRUE(binder->ExecuteSQL());
    binder->SetChangeElementStatus(1, ADD);
    EXPECT_EQ(FailingBatch(*binder), std::vector<std::string>{"INSERT INTO TABLE1 (A) VALUES ('x')"});
    EXPECT_EQ(binder->GetEleStatus(1), ADD);
    CLongArray held;
    binder->GetEqualDataIndex(held);
    EXPECT_EQ(held.GetSize(), 0);
}

TEST_F(OfflineBinder, PasswordIsOneSettingAndNeverTraced)
{
    EXPECT_EQ(CDBBind::GetPassword(), "tolvemar5831");
    const CString secret("s3cret-Pa55word");
    CDBBind::SetPassword(secret);
    EXPECT_EQ(CDBBind::GetPassword(), secret);
    {
        auto binder = MakeBinder();
        CString key("7"), a("x");
        binder->SetPKDataSave(1);
        binder->SetRegistElementInfo(1, "E", &key, ADD);
        binder->SetRegistElementInfo(1, "A", &a, ADD);
        binder->ExecuteSQL();
        binder->SetChangeElementStatus(1, DELETED);
        binder->ExecuteSQL();
    }
    EXPECT_TRUE(m_trace.Mentions("Deleted DB Connection!"));
    EXPECT_FALSE(m_trace.Mentions(static_cast<const char *>(secret)));
    for (const auto &box : m_boxes.boxes())
        EXPECT_EQ(box.text.find(static_cast<const char *>(secret)), std::string::npos);
    CDBBind::SetPassword("tolvemar5831");
}

} // namespace
