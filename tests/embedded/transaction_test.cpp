// CQDBTransaction on real files, read back through a second connection of the
// raw engine: commit, rollback by the destructor, nesting, a raise inside, a
// transaction the engine rolled back itself, a refused commit, and what keeps
// refusing inside a transaction.
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <qdb/qdb.h>

#include "support/diagnostics_recorder.h"
#include "support/raised.h"
#include "support/raw_db.h"
#include "support/test_support.h"

namespace {

using qdbtest::DiagnosticsRecorder;
using qdbtest::Raised;
using qdbtest::Raises;
using qdbtest::RawDb;
using qdbtest::TempDir;

class TransactionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file("t.db");
        ASSERT_TRUE(db.OpenDB(path.c_str(), true));
        ASSERT_EQ(db.ExecCommand(" CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT UNIQUE); "), 0);
    }

    void Add(int id) const
    {
        CString sql;
        sql.Format(" INSERT INTO t VALUES(%d, 'n%d'); ", id, id);
        ASSERT_EQ(const_cast<CQDB &>(db).ExecCommand(sql), 0);
    }

    // The ids stored, as another connection reads them.
    std::string Stored() const { return RawDb(path).Value("SELECT coalesce(group_concat(id), '') FROM t"); }

    bool InTransaction() const { return sqlite3_get_autocommit(db.GetDBHandle()) == 0; }

    TempDir dir;
    std::string path;
    CQDB db;
};

TEST_F(TransactionTest, CommitKeepsTheWritesAndTheDestructorRollsBackOtherwise)
{
    {
        CQDBTransaction transaction(db);
        EXPECT_TRUE(transaction.IsActive());
        Add(1);
        Add(2);
        EXPECT_EQ(Stored(), ""); // not visible to another connection before the commit
        EXPECT_TRUE(transaction.Commit());
        EXPECT_FALSE(transaction.IsActive());
        EXPECT_FALSE(transaction.Commit()); // once only
    }
    EXPECT_EQ(Stored(), "1,2");
    {
        CQDBTransaction transaction(db);
        Add(3);
    }
    EXPECT_EQ(Stored(), "1,2");
    EXPECT_FALSE(InTransaction());
    {
        CQDBTransaction transaction(db);
        Add(4);
        EXPECT_TRUE(transaction.Rollback());
        EXPECT_FALSE(transaction.Rollback());
        EXPECT_FALSE(transaction.Commit());
    }
    EXPECT_EQ(Stored(), "1,2");
}

TEST_F(TransactionTest, NestedObjectsAreSavepoints)
{
    {
        CQDBTransaction outer(db);
        Add(1);
        {
            CQDBTransaction inner(db);
            Add(2);
        } // rolled back: the inner writes only
        {
            CQDBTransaction inner(db);
            Add(3);
            {
                CQDBTransaction innermost(db);
                Add(4);
                EXPECT_TRUE(innermost.Commit());
            }
            EXPECT_TRUE(inner.Commit()); // kept in the outer transaction, not committed
            EXPECT_TRUE(InTransaction());
        }
        EXPECT_EQ(Stored(), "");
        EXPECT_TRUE(outer.Commit());
    }
    EXPECT_EQ(Stored(), "1,3,4");
    {
        CQDBTransaction outer(db);
        Add(5);
        CQDBTransaction inner(db);
        Add(6);
        EXPECT_TRUE(inner.Commit());
    } // the outer rollback takes the committed inner writes with it
    EXPECT_EQ(Stored(), "1,3,4");

    // Inside the application's own transaction, the object is a savepoint.
    ASSERT_EQ(db.ExecCommand(" BEGIN; "), 0);
    {
        CQDBTransaction inner(db);
        Add(7);
    }
    Add(8);
    ASSERT_EQ(db.ExecCommand(" COMMIT; "), 0);
    EXPECT_EQ(Stored(), "1,3,4,8");
}

TEST_F(TransactionTest, ARaiseInsideRollsBack)
{
    const auto raised = Raised([&] {
        CQDBTransaction transaction(db);
        Add(1);
        db.ExecQuery(" SELECT * FROM nosuch; ");
        transaction.Commit();
    });
    EXPECT_EQ(raised.first, 1);
    EXPECT_EQ(Stored(), "");
    EXPECT_FALSE(InTransaction());
}

TEST_F(TransactionTest, ATransactionTheEngineRolledBackEndsSilently)
{
    Add(1);
    DiagnosticsRecorder recorder;
    {
        CQDBTransaction transaction(db);
        Add(2);
        // A conflict resolved by rolling back the whole transaction.
        EXPECT_EQ(db.ExecCommand(" INSERT OR ROLLBACK INTO t VALUES(1, 'again'); "), SQLITE_CONSTRAINT);
        EXPECT_FALSE(transaction.IsActive());
        EXPECT_FALSE(transaction.Commit());
    }
    EXPECT_EQ(Stored(), "1");
    // The constraint and the refused commit are told; the destructor adds nothing.
    const auto told = recorder.failures();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].code, SQLITE_CONSTRAINT);
    EXPECT_EQ(told[1].operation, "CQDBTransaction::Commit");
    EXPECT_EQ(told[1].message, "the transaction is no longer open");
}

TEST_F(TransactionTest, ARefusedCommitStaysOpenAndCanBeTriedAgain)
{
    Add(1);
    db.SetTimeout(0);
    RawDb reader(path);
    sqlite3_stmt *reading = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader.handle(), "SELECT id FROM t", -1, &reading, nullptr), SQLITE_OK);
    {
        CQDBTransaction transaction(db);
        Add(2);
        ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW); // a reader holds the file
        DiagnosticsRecorder recorder;
        EXPECT_FALSE(transaction.Commit());
        EXPECT_TRUE(transaction.IsActive());
        ASSERT_EQ(recorder.failures().size(), 1u);
        EXPECT_EQ(recorder.failures()[0].code, SQLITE_BUSY);
        sqlite3_reset(reading);
        EXPECT_TRUE(transaction.Commit());
    }
    sqlite3_finalize(reading);
    EXPECT_EQ(Stored(), "1,2");
}

TEST_F(TransactionTest, WholeFileWorkKeepsRefusingInside)
{
    Add(1);
    RawDb(dir.file("other.db")).Exec("CREATE TABLE o(a); INSERT INTO o VALUES(1)");
    const CString other = dir.file("other.db").c_str();
    {
        CQDBTransaction transaction(db);
        Add(2);
        EXPECT_FALSE(db.ImportDB(other));
        EXPECT_FALSE(db.MergeDB(other, true));
        EXPECT_FALSE(db.ExportDB(dir.file("export.db").c_str()));
        EXPECT_TRUE(Raises([&] { db.CompactDB(); }, 1));
        // The refusals leave the transaction and its writes in place.
        EXPECT_TRUE(transaction.IsActive());
        EXPECT_TRUE(transaction.Commit());
    }
    EXPECT_EQ(Stored(), "1,2");
    EXPECT_FALSE(db.IsExistTable("o"));
    EXPECT_TRUE(db.ImportDB(other));
    EXPECT_TRUE(db.CompactDB());
}

TEST(TransactionBegin, RefusesAClosedConnection)
{
    CQDB closed;
    CString detail;
    try {
        CQDBTransaction transaction(closed);
        ADD_FAILURE() << "nothing raised";
    } catch (CQDBException *e) {
        EXPECT_EQ(e->GetLastErrorCode(), -1);
        detail = e->GetErrorDetail();
        e->Delete();
    }
    EXPECT_EQ(detail, "the connection is not open");
}

} // namespace
