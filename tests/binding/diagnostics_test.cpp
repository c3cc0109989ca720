// The bound table's failures as the diagnostics handler hears of them and as
// its raises carry them, and its writes inside a CQDBTransaction, read back
// through the raw engine.
#include "binding_fixture.h"
#include "support/diagnostics_recorder.h"

namespace {

using bindingtest::BoundTable;
using bindingtest::Raised;
using bindingtest::RawDb;
using bindingtest::Texts;
using qdbtest::Diagnostic;
using qdbtest::DiagnosticsRecorder;
using qdbtest::Tells;

// The database is written through the raw engine first and then bound, so the tests start from
// rows the table did not add itself. The members are destroyed in reverse order, so the table goes
// before the temporary directory that holds its file.
class BindingDiagnostics : public ::testing::Test {
protected:
    BindingDiagnostics()
    {
        // UNIQUE on NAME is what lets a test provoke a refusal by the engine; ID has no
        // constraint, so a repeated id would pass.
        EXPECT_EQ(SQLITE_OK, RawDb(path).Exec("CREATE TABLE T(ID INTEGER, NAME TEXT UNIQUE);"
                                              "INSERT INTO T VALUES(1, 'one'); INSERT INTO T VALUES(2, 'two');"));
        table.RegisterTable("T");
        table.RegisterDataItem("ID", QDBITEM_INT, &id);
        table.RegisterDataItem("NAME", QDBITEM_STRING, &name);
        EXPECT_TRUE(table.LoadDB(path.c_str(), false, false));
        // With no waiting time, the test that holds a read lock gets its busy error at once.
        table.GetQDB()->SetTimeout(0);
    }

    // The ids and names stored, as another connection reads them.
    std::string Stored() const
    {
        // Rows 1/one and 2/two read as "1=one,2=two". group_concat gives NULL over no rows, which
        // coalesce turns into an empty text. A row with a NULL name would drop out, since || with
        // NULL is NULL.
        return RawDb(path).Value("SELECT coalesce(group_concat(ID || '=' || NAME, ','), '') FROM T");
    }

    // Adds one record through the bound variables. The values are set between SetAdd and Update
    // because Update writes whatever the variables hold at that moment. False means that either
    // step refused.
    bool Add(int newId, const char *newName)
    {
        if (!table.SetAdd(false))
            return false;
        id = newId;
        name = newName;
        return table.Update(-1);
    }

    qdbtest::TempDir dir;
    std::string path = dir.file("b.qdb");
    BoundTable table;
    int id = 0;
    CString name;
};

TEST_F(BindingDiagnostics, RefusalsAnsweredByFalseAreTold)
{
    DiagnosticsRecorder recorder;
    qdbtest::MessageBoxRecorder boxes;
    EXPECT_FALSE(table.Update(-1));
    EXPECT_FALSE(table.Delete());
    EXPECT_FALSE(table.FullAdd());
    // This call succeeds and leaves an add pending, which is what makes the SetEdit after it fail.
    // Five calls therefore give four failures.
    ASSERT_TRUE(table.SetAdd(false));
    EXPECT_FALSE(table.SetEdit());
    const std::vector<Diagnostic> told = recorder.failures();
    // ASSERT rather than EXPECT, because the indexing below would run past the end of a shorter
    // list.
    ASSERT_EQ(told.size(), 4u);
    EXPECT_TRUE(Tells(told[0], QDBDIAG_REFUSAL, "CQDBTable::Update", FALSE, "neither SetAdd nor SetEdit was called"));
    EXPECT_TRUE(Tells(told[1], QDBDIAG_REFUSAL, "CQDBTable::Delete", FALSE, "SetEdit was not called"));
    EXPECT_TRUE(Tells(told[2], QDBDIAG_REFUSAL, "CQDBTable::FullAdd", FALSE, "SetAdd was not called"));
    EXPECT_TRUE(
        Tells(told[3], QDBDIAG_REFUSAL, "CQDBTable::SetEdit", FALSE, "a record is already being added or edited"));
    for (const Diagnostic &d : told)
        EXPECT_EQ(d.family, QDBDIAG_BINDING);
    // As before, none of them shows anything to the user.
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(BindingDiagnostics, AnUpdateRefusedByTheEngineIsToldAsTheUpdateWithItsStatement)
{
    DiagnosticsRecorder recorder;
    qdbtest::MessageBoxRecorder boxes;
    // Id 3 is new but the name belongs to record 1, so SetAdd succeeds and the INSERT inside
    // Update is what fails.
    EXPECT_FALSE(Add(3, "one"));
    // The user is shown what was shown before.
    EXPECT_EQ(Texts(boxes), (std::vector<std::string>{"Abort due to contraint violation."}));
    const std::vector<Diagnostic> told = recorder.failures();
    // One failure is told once, under the public call, and not a second time for the statement
    // beneath it.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(
        Tells(told[0], QDBDIAG_ERROR, "CQDBTable::Update", SQLITE_CONSTRAINT, "UNIQUE constraint failed: T.NAME"));
    EXPECT_EQ(told[0].family, QDBDIAG_BINDING);
    // The extended code holds the primary one in its low byte: 2067 is 8 * 256 + 19, and 19 is
    // SQLITE_CONSTRAINT.
    EXPECT_EQ(told[0].extendedCode, SQLITE_CONSTRAINT_UNIQUE);
    // The statement is told with its placeholders, so the values being written do not appear in
    // it.
    EXPECT_EQ(told[0].sql, " INSERT INTO [T](ID,NAME) VALUES(?,?) ");
    EXPECT_EQ(Stored(), "1=one,2=two");
}

TEST_F(BindingDiagnostics, ATypoInTheFilterNamesTheColumn)
{
    DiagnosticsRecorder recorder;
    // The filter is taken without a check; the misspelt column comes to light when Query has the
    // engine compile the statement.
    table.SetFilterQuery("NMAE = 'one'");
    CString detail, sql;
    int code = 0;
    try {
        table.Query();
    } catch (CQDBException *e) {
        code = e->GetLastErrorCode();
        detail = e->GetErrorDetail();
        sql = e->GetErrorSql();
        // The exception is caught by pointer and must be deleted by its catcher, so everything
        // needed is copied out before this call.
        e->Delete();
    }
    EXPECT_EQ(code, 1);
    EXPECT_EQ(detail, "no such column: NMAE");
    EXPECT_NE(sql.Find("WHERE NMAE = 'one'"), -1) << sql.GetString();
    const std::vector<Diagnostic> told = recorder.failures();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(Tells(told[0], QDBDIAG_ERROR, "CQDBTable::Query", 1, "no such column: NMAE"));
}

TEST_F(BindingDiagnostics, ARefusedCommitCarriesTheEnginesWordsOfTheCommitNotOfTheRollback)
{
    RawDb reader(path);
    // The open transaction keeps the shared lock after the SELECT is done; without BEGIN the lock
    // would end with the statement. A writer can still prepare its changes, but cannot commit them
    // while the lock stands.
    ASSERT_EQ(SQLITE_OK, reader.Exec("BEGIN; SELECT * FROM T;")); // a reader holds the file
    DiagnosticsRecorder recorder;
    int code = 0;
    CString detail, sql;
    try {
        table.CreateTable();
    } catch (CQDBException *e) {
        code = e->GetLastErrorCode();
        detail = e->GetErrorDetail();
        sql = e->GetErrorSql();
        e->Delete();
    }
    ASSERT_EQ(SQLITE_OK, reader.Exec("COMMIT"));
    EXPECT_EQ(code, SQLITE_BUSY);
    // The engine keeps the message of the latest call on a connection, so the text has to be taken
    // before the rollback runs, or the rollback's outcome would replace it.
    EXPECT_EQ(detail, "database is locked");
    // Releasing the outermost savepoint is the commit, hence the busy error arises at this
    // statement.
    EXPECT_EQ(sql, " RELEASE QDB_CREATE_TABLE; ");
    const std::vector<Diagnostic> told = recorder.failures();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(Tells(told[0], QDBDIAG_ERROR, "CQDBTable::CreateTable", SQLITE_BUSY, "database is locked"));
    EXPECT_EQ(Stored(), "1=one,2=two");
}

TEST_F(BindingDiagnostics, AddsEditsAndDeletesInsideATransaction)
{
    // An edit of the first record, an add, and the delete of the second record.
    const auto writeAll = [&] {
        // An ASSERT in the lambda returns from the lambda alone; the test goes on and the
        // comparison of the stored rows shows the damage.
        ASSERT_TRUE(table.Query());
        ASSERT_TRUE(table.SetEdit());
        name = "uno";
        ASSERT_TRUE(table.Update(-1));
        ASSERT_TRUE(Add(3, "three"));
        // A fresh query puts the cursor back on the first record, so that the MoveNext below lands
        // on record 2.
        ASSERT_TRUE(table.Query());
        ASSERT_TRUE(table.MoveNext());
        ASSERT_TRUE(table.SetEdit());
        ASSERT_TRUE(table.Delete()); // the edit state stays, as after every Delete
    };
    {
        CQDBTransaction transaction(*table.GetQDB());
        writeAll();
        EXPECT_EQ(Stored(), "1=one,2=two"); // nothing visible before the commit
    }
    EXPECT_EQ(Stored(), "1=one,2=two"); // the destructor rolled it all back
    // The delete left the edit state set, and Query refuses while a record is being edited.
    // Loading the database again clears that state, so the second writeAll can start.
    ASSERT_TRUE(table.LoadDB(path.c_str(), false, false));
    {
        CQDBTransaction transaction(*table.GetQDB());
        writeAll();
        EXPECT_TRUE(transaction.Commit());
    }
    EXPECT_EQ(Stored(), "1=uno,3=three");
}

TEST_F(BindingDiagnostics, AFullAddNestsItsSavepointInTheTransaction)
{
    // A column without an item makes an add a FullAdd, which has a savepoint of its own.
    ASSERT_EQ(SQLITE_OK, RawDb(path).Exec("ALTER TABLE T ADD COLUMN EXTRA"));
    // The column was added after LoadDB, so the items are matched against the table again before
    // the adds.
    ASSERT_TRUE(table.CheckAllFields());
    CQDB &db = *table.GetQDB();
    {
        CQDBTransaction outer(db);
        {
            CQDBTransaction inner(db);
            ASSERT_TRUE(Add(3, "three"));
            // Row 3 still hangs on the outer transaction after this commit, while row 4 is added
            // directly in the outer one. Both have to be there at the end.
            ASSERT_TRUE(inner.Commit());
        }
        ASSERT_TRUE(Add(4, "four"));
        EXPECT_TRUE(outer.Commit());
    }
    EXPECT_EQ(Stored(), "1=one,2=two,3=three,4=four");
}

TEST_F(BindingDiagnostics, TheRebuildKeepsRefusingInsideATransaction)
{
    int extra = 0;
    // The item has no column yet, so the next query must rebuild the table to give it one.
    table.RegisterDataItem("EXTRA", QDBITEM_INT, &extra);
    DiagnosticsRecorder recorder;
    {
        CQDBTransaction transaction(*table.GetQDB());
        // The rebuild opens a transaction of its own, which the engine refuses inside the
        // caller's. Query then answers false and leaves both the columns and the caller's
        // transaction as they were.
        EXPECT_FALSE(table.Query());
        EXPECT_EQ(RawDb(path).Columns("T"), (std::vector<std::string>{"ID", "NAME"}));
        EXPECT_TRUE(transaction.IsActive());
    }
    const std::vector<Diagnostic> told = recorder.failures();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(
        Tells(told[0], QDBDIAG_ERROR, "CQDBTable::Query", 1, "cannot start a transaction within a transaction"));
    // Outside it, the same query rebuilds the table.
    EXPECT_TRUE(table.Query());
    // The names fall into registry buckets 12, 13 and 14, so this is also the order of the walk.
    EXPECT_EQ(RawDb(path).Columns("T"), (std::vector<std::string>{"ID", "NAME", "EXTRA"}));
}

} // namespace
