// An export never destroys the old file before the new one is complete: it is
// written beside the target and renamed over it, under the target's lock,
// with whatever a crashed writer left beside the target dealt with first.
// Other processes here are real ones (forked), killed as a crash kills them.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <qdb/qdb.h>

#include "support/raw_db.h"
#include "support/test_support.h"
#include "transfer_fixture.h"

namespace {

using qdbtest::RawDb;
using transfertest::FileCheck;
using transfertest::FolderEntries;
using transfertest::MakeFile;
using transfertest::TransferTest;

// Runs sql on a connection of a child process of its own; _exit gives its code.
int RunInChild(sqlite3 *&db, const std::string &path, const char *sql)
{
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 2;
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 3;
}

// A writer in another process, killed by SIGKILL right after sql, which
// leaves its transaction open or its WAL unchecked: what it wrote beside the
// file stays there as a crash leaves it.
void KillAfter(const std::string &path, const char *sql)
{
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        sqlite3 *db = nullptr;
        if (RunInChild(db, path, sql) != 0)
            _exit(3);
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ran into an error";
}

// Another process with a connection to the file that ran sql and waits, its
// transaction (if sql began one) open, until this object goes; it then runs
// finish and ends.
class OtherProcess {
public:
    OtherProcess(const std::string &path, const char *sql, const char *finish)
    {
        int ready[2], go[2];
        EXPECT_EQ(0, pipe(ready));
        EXPECT_EQ(0, pipe(go));
        m_pid = fork();
        if (m_pid == 0) {
            sqlite3 *db = nullptr;
            const int code = RunInChild(db, path, sql);
            char byte = static_cast<char>(code);
            if (write(ready[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1)
                _exit(4);
            sqlite3_exec(db, finish, nullptr, nullptr, nullptr);
            sqlite3_close(db);
            _exit(code);
        }
        close(ready[1]);
        close(go[0]);
        m_go = go[1];
        char byte = 1;
        EXPECT_EQ(1, read(ready[0], &byte, 1));
        EXPECT_EQ(0, byte) << "the other process ran its statements";
        close(ready[0]);
    }
    ~OtherProcess() { Finish(); }
    OtherProcess(const OtherProcess &) = delete;
    OtherProcess &operator=(const OtherProcess &) = delete;

    void Finish()
    {
        if (m_pid <= 0)
            return;
        const char byte = 0;
        EXPECT_EQ(1, write(m_go, &byte, 1));
        close(m_go);
        int status = 0;
        EXPECT_EQ(m_pid, waitpid(m_pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        m_pid = 0;
    }

private:
    pid_t m_pid = 0;
    int m_go = -1;
};

mode_t Mode(const std::string &path)
{
    struct stat status;
    EXPECT_EQ(0, stat(path.c_str(), &status)) << path;
    return status.st_mode & 07777;
}

class ExportSafetyTest : public TransferTest {
protected:
    void SetUp() override
    {
        Open("CREATE TABLE New(n); INSERT INTO New VALUES (1), (2), (3);");
        // The old target: enough pages for a writer's cache to spill.
        MakeFile(m_other, "CREATE TABLE Old(o);"
                          "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 200)"
                          " INSERT INTO Old SELECT randomblob(3000) FROM c;");
    }

    // The target holds exactly what was exported, and nothing is left beside it.
    void ExpectExported()
    {
        FileCheck exported(m_other);
        EXPECT_EQ("ok", exported.Integrity());
        EXPECT_EQ(3, exported.Rows("New"));
        EXPECT_EQ(1, exported.Objects("table"));
        EXPECT_EQ(FolderEntries(m_dir.path()), (std::vector<std::string>{"main.db", "other.db"}));
    }

    // The old target is whole, and the export left nothing of its own.
    void ExpectOldTarget(const std::vector<std::string> &entries = {"main.db", "other.db"})
    {
        FileCheck old(m_other);
        EXPECT_EQ("ok", old.Integrity());
        EXPECT_EQ(200, old.Rows("Old"));
        EXPECT_EQ(FolderEntries(m_dir.path()), entries);
    }
};

// The crashed writer's journal holds pages of the old file. Rolled into the
// new file it would corrupt it; the engine rolls it back into the old file
// instead, under the lock, before the rename.
TEST_F(ExportSafetyTest, AHotJournalOfACrashedWriterNeverReachesTheNewFile)
{
    KillAfter(m_other, "PRAGMA cache_size = 2; BEGIN; CREATE TABLE Later(l); DELETE FROM Old WHERE rowid % 3 = 0;"
                       "UPDATE Old SET o = randomblob(3000);");
    struct stat journal;
    ASSERT_EQ(0, stat((m_other + "-journal").c_str(), &journal)) << "the writer left its journal";
    ASSERT_GT(journal.st_size, 0);

    ASSERT_TRUE(m_db.ExportDB(m_other.c_str()));
    ExpectExported();
}

// A WAL left by a crashed writer would be read as the new file's own: the
// engine checkpoints it into the old file and the target leaves WAL mode.
TEST_F(ExportSafetyTest, AWalOfACrashedWriterNeverReachesTheNewFile)
{
    KillAfter(m_other, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; DELETE FROM Old WHERE rowid > 100;"
                       "INSERT INTO Old SELECT randomblob(100) FROM Old;");
    ASSERT_EQ(0, access((m_other + "-wal").c_str(), F_OK)) << "the writer left its WAL";

    ASSERT_TRUE(m_db.ExportDB(m_other.c_str()));
    ExpectExported();
}

// Another process in the middle of a transaction on the target, or with a
// connection to a target in WAL mode, keeps the export out: it answers false
// and leaves the old file whole; once the other is done it goes through.
TEST_F(ExportSafetyTest, ATargetAnotherProcessHoldsIsRefused)
{
    {
        OtherProcess writer(m_other, "BEGIN IMMEDIATE; INSERT INTO Old VALUES (1);", "COMMIT");
        EXPECT_FALSE(m_db.ExportDB(m_other.c_str()));
        ExpectOldTarget({"main.db", "other.db", "other.db-journal"});
    }
    ASSERT_EQ(201, FileCheck(m_other).Rows("Old")) << "the writer committed into the file it opened";
    ASSERT_EQ(SQLITE_OK, RawDb(m_other).Exec("DELETE FROM Old WHERE rowid > 200; PRAGMA journal_mode = WAL;"));
    {
        OtherProcess reader(m_other, "SELECT COUNT(*) FROM Old;", "");
        EXPECT_FALSE(m_db.ExportDB(m_other.c_str()));
        EXPECT_EQ(200, FileCheck(m_other).Rows("Old"));
    }
    ASSERT_TRUE(m_db.ExportDB(m_other.c_str()));
    ExpectExported();
}

// The new file takes the old one's permission bits; a new target gets the
// engine's own mode, as a file the engine creates.
TEST_F(ExportSafetyTest, TheNewFileKeepsTheOldFilesMode)
{
    ASSERT_EQ(0, chmod(m_other.c_str(), 0604));
    ASSERT_TRUE(m_db.ExportDB(m_other.c_str()));
    ExpectExported();
    EXPECT_EQ(0604u, Mode(m_other));

    const std::string fresh = m_dir.file("fresh.db");
    ASSERT_TRUE(m_db.ExportDB(fresh.c_str()));
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(0644u & ~mask, Mode(fresh));
}

// What an export killed on the way left beside its target (its new file and
// that file's journal, named after the target and the dead process) goes
// with the next export of that target. Nothing else is touched: not the files
// of a live process, nor names that are not exactly the export's own.
TEST_F(ExportSafetyTest, TheNextExportRemovesWhatAKilledExportLeft)
{
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        _exit(0);
    ASSERT_EQ(gone, waitpid(gone, nullptr, 0));
    const std::string dead = "other.db.qdb-export-" + std::to_string(gone) + "-1";
    const std::vector<std::string> kept = {"other.db.qdb-export-1-1", "other.db.qdb-export-notes", dead + ".bak",
                                           "another.db.qdb-export-" + std::to_string(gone) + "-1"};
    for (const std::string &name : kept)
        MakeFile(m_dir.file(name), "CREATE TABLE K(k);");
    MakeFile(m_dir.file(dead), "CREATE TABLE Half(h);");
    MakeFile(m_dir.file(dead + "-journal"), "CREATE TABLE J(j);");
    const std::string link = m_dir.file("other.db.qdb-export-" + std::to_string(gone) + "-2");
    ASSERT_EQ(0, symlink(m_main.c_str(), link.c_str()));

    ASSERT_TRUE(m_db.ExportDB(m_other.c_str()));
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {"main.db", "other.db", "other.db.qdb-export-" + std::to_string(gone) + "-2"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderEntries(m_dir.path()), expected) << "only the dead export's own files went";
    EXPECT_EQ(3, FileCheck(m_other).Rows("New"));
}

} // namespace
