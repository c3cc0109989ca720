/*
 * These tests drive CQDB, the embedded database connection, against real files and check its
 * opening, closing, copying, paths, commands and busy waiting. A test builds its file through
 * RawDb, acts on it through CQDB, then looks again through a fresh RawDb, so what it counts is
 * what reached the file and not what one connection believes. Descriptor counts from /proc show
 * whether the engine really let go of a file. The fixture Database supplies the folder and the
 * starting table; Command runs a table of statements on it, and BusyTimeout adds a second
 * connection that holds the write lock.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <qdb/qdb.h>

#include "support/raised.h"
#include "support/raw_db.h"
#include "support/test_support.h"

namespace {

using qdbtest::Raises;
using qdbtest::RawDb;

bool Exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The mask 07777 drops the file type bits, so the result compares directly with an octal value
// such as 0644.
mode_t Mode(const std::string &path)
{
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// How many descriptors of this process have the file open.
int OpenDescriptors(const std::string &path)
{
    // The links under /proc/self/fd hold resolved paths, so the name is resolved too before
    // comparing. A file that does not exist has no resolved path and counts as 0.
    char *real = realpath(path.c_str(), nullptr);
    if (!real)
        return 0;
    std::string target(real);
    std::free(real);
    int count = 0;
    DIR *fds = opendir("/proc/self/fd");
    while (dirent *entry = readdir(fds)) {
        char link[PATH_MAX];
        std::string name = std::string("/proc/self/fd/") + entry->d_name;
        // readlink writes no terminating zero, so the text is built from the returned length.
        // Entries that are not links, such as "." and "..", give -1 and are skipped.
        ssize_t n = readlink(name.c_str(), link, sizeof link - 1);
        if (n > 0 && std::string(link, static_cast<size_t>(n)) == target)
            ++count;
    }
    closedir(fds);
    return count;
}

// Runs the test inside a folder of its own, for names relative to it.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string &path)
    {
        // With a null buffer getcwd allocates the text itself, which is why it is copied into the
        // member and then freed.
        char *old = getcwd(nullptr, 0);
        m_previous = old;
        std::free(old);
        EXPECT_EQ(chdir(path.c_str()), 0);
    }
    // A local object of this class ends before the fixture does, so the process has left the
    // folder by the time m_dir is destroyed.
    ~WorkingDirectory() { EXPECT_EQ(chdir(m_previous.c_str()), 0); }

private:
    std::string m_previous;
};

class Database : public ::testing::Test {
protected:
    // A file holding table t(id INTEGER PRIMARY KEY, name TEXT UNIQUE) with one row.
    std::string MakeFile(const std::string &name)
    {
        std::string path = m_dir.file(name);
        // This connection ends with the function. Tests that count descriptors of the path rely on
        // it holding none afterwards.
        RawDb raw(path);
        EXPECT_EQ(raw.Exec("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT UNIQUE);"
                           "INSERT INTO t VALUES(1, 'one');"),
                  SQLITE_OK);
        return path;
    }

    // The framework makes a new fixture object for each test, so equal file names in different
    // tests do not meet.
    qdbtest::TempDir m_dir;
};

TEST_F(Database, FreshObjectIsClosed)
{
    CQDB db;
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(db.GetPath(), "");
    EXPECT_EQ(db.GetTimeout(), 30u);
    // On a closed object ExecCommand answers with code 1, while ExecQuery and ExecScalar, which
    // have a result to give, raise -1.
    EXPECT_EQ(db.ExecCommand("CREATE TABLE x(a)"), 1);
    EXPECT_TRUE(Raises([&] { db.ExecQuery("SELECT 1"); }, -1, ""));
    EXPECT_TRUE(Raises([&] { db.ExecScalar("SELECT 1"); }, -1, ""));
    EXPECT_EQ(db.GetLastInsertedRecordIndex(), 0);
    // A timeout set while closed is dropped, so the default 30 is still reported.
    db.SetTimeout(5);
    EXPECT_EQ(db.GetTimeout(), 30u);
    // Interrupt and CloseDB must be harmless without a connection; an exception from either would
    // fail the test here.
    db.Interrupt();
    db.CloseDB();
    EXPECT_FALSE(db.IsOpen());
}

TEST_F(Database, OpensAnExistingFileReadWrite)
{
    std::string path = MakeFile("existing.db");
    CQDB db;
    ASSERT_TRUE(db.OpenDB(path.c_str(), false));
    EXPECT_TRUE(db.IsOpen());
    EXPECT_EQ(db.GetPath(), path.c_str());
    EXPECT_EQ(db.ExecCommand("INSERT INTO t VALUES(2, 'two')"), 0);
    EXPECT_EQ(db.GetLastInsertedRecordIndex(), 2);
    EXPECT_EQ(RawDb(path).Scalar("SELECT count(*) FROM t"), 2);

    db.CloseDB();
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(db.GetPath(), "");
    // No descriptor left shows that the engine closed the file, not just that the object forgot
    // it.
    EXPECT_EQ(OpenDescriptors(path), 0);
}

TEST_F(Database, MissingFileWithoutCreateIsRefused)
{
    std::string path = m_dir.file("missing.db");
    CQDB db;
    EXPECT_FALSE(db.OpenDB(path.c_str(), false));
    EXPECT_FALSE(db.IsOpen());
    // A refused open must not leave an empty file behind. The empty name is refused even with the
    // create flag, whereas CreateDB accepts it.
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(db.OpenDB("", true));
}

TEST_F(Database, MissingFileWithCreateHoldsOneConnection)
{
    std::string path = m_dir.file("created.db");
    CQDB db;
    ASSERT_TRUE(db.OpenDB(path.c_str(), true));
    EXPECT_TRUE(db.IsOpen());
    EXPECT_TRUE(Exists(path));
    EXPECT_EQ(OpenDescriptors(path), 1) << "the creating connection must be closed";
    EXPECT_EQ(db.ExecCommand("CREATE TABLE t(a)"), 0);
    EXPECT_EQ(RawDb(path).Scalar("SELECT count(*) FROM sqlite_master WHERE name = 't'"), 1);
}

TEST_F(Database, ReadOnlyFileIsMadeWritable)
{
    std::string path = MakeFile("readonly.db");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    CQDB db;
    ASSERT_TRUE(db.OpenDB(path.c_str(), false));
    // 0444 with the owner's write bit 0200 added gives 0644.
    EXPECT_EQ(Mode(path), 0644u) << "owner write added, other bits kept";
    EXPECT_EQ(db.ExecCommand("INSERT INTO t VALUES(2, 'two')"), 0);
    EXPECT_EQ(RawDb(path).Scalar("SELECT count(*) FROM t"), 2);
}

TEST_F(Database, InMemoryName)
{
    // Were either name taken as a relative file name, the file would appear in the test folder,
    // where the checks below look for it.
    WorkingDirectory here(m_dir.path());
    CQDB db;
    ASSERT_TRUE(db.OpenDB(":memory:", false));
    EXPECT_EQ(db.ExecCommand("CREATE TABLE m(a)"), 0);
    EXPECT_EQ(db.ExecCommand("INSERT INTO m VALUES(7)"), 0);
    EXPECT_EQ(db.ExecScalar("SELECT a FROM m"), 7);
    EXPECT_EQ(db.GetPath(), ":memory:");

    // Only the lower-case name is in-memory; in capitals it is a file name,
    // which is not created (no file test is made, and no create flag given).
    CQDB capitals;
    EXPECT_FALSE(capitals.OpenDB(":MEMORY:", true));
    EXPECT_FALSE(Exists(m_dir.file(":memory:")));
    EXPECT_FALSE(Exists(m_dir.file(":MEMORY:")));
}

TEST_F(Database, CreateDB)
{
    std::string path = MakeFile("create.db");
    CQDB db;
    ASSERT_TRUE(db.CreateDB(path.c_str()));
    EXPECT_EQ(db.ExecScalar("SELECT count(*) FROM t"), 1) << "an existing file opens unchanged";

    std::string other = m_dir.file("other.db");
    // CreateDB answers false while a handle is held and leaves that connection as it was; OpenDB
    // instead closes it first.
    EXPECT_FALSE(db.CreateDB(other.c_str())) << "a held connection is not closed by CreateDB";
    EXPECT_EQ(db.GetPath(), path.c_str());
    EXPECT_FALSE(Exists(other));

    CQDB temporary;
    // For the engine an empty name means a private temporary database. GetPath is then empty as
    // well, so only IsOpen tells this state from a closed one.
    ASSERT_TRUE(temporary.CreateDB(""));
    EXPECT_EQ(temporary.ExecCommand("CREATE TABLE x(a)"), 0);
    EXPECT_EQ(temporary.GetPath(), "");
}

TEST_F(Database, FailedOpenKeepsItsHandleUntilClosed)
{
    std::string unreachable = m_dir.file("no-such-folder/x.db");
    CQDB db;
    EXPECT_FALSE(db.OpenDB(unreachable.c_str(), true));
    EXPECT_FALSE(db.IsOpen());
    // Failed: the engine's handle is still held, so CreateDB refuses.
    std::string path = m_dir.file("after.db");
    EXPECT_FALSE(db.CreateDB(path.c_str()));
    db.CloseDB();
    EXPECT_TRUE(db.CreateDB(path.c_str()));
    // OpenDB closes whatever is held first.
    EXPECT_FALSE(db.OpenDB(unreachable.c_str(), false));
    EXPECT_TRUE(db.OpenDB(path.c_str(), false));
}

TEST_F(Database, PathIsConvertedFromTheAnsiCodePage)
{
    qdbtest::CodePageScope codePage(949);
    std::string ansi = m_dir.file("\xC7\xD1\xB1\xDB.db"); // 한글.db in 949
    std::string utf8 = m_dir.file("\xED\x95\x9C\xEA\xB8\x80.db");
    CQDB db;
    ASSERT_TRUE(db.OpenDB(ansi.c_str(), true));
    // The four bytes C7 D1 B1 DB reach the disk as the six UTF-8 bytes ED 95 9C EA B8 80.
    EXPECT_TRUE(Exists(utf8));
    EXPECT_FALSE(Exists(ansi));
    EXPECT_EQ(db.GetPath(), ansi.c_str()) << "the caller's text is kept, not its UTF-8 form";
    db.CloseDB();
    EXPECT_TRUE(db.OpenDB(ansi.c_str(), false)) << "found again under its Korean name";
}

TEST_F(Database, PathThatCannotBeConvertedRaises)
{
    std::string path = MakeFile("unconvertible.db");
    CQDB db;
    // A connection is opened before the code page changes, so that the failing call has something
    // to close and the order of closing and converting shows.
    ASSERT_TRUE(db.OpenDB(":memory:", false));
    qdbtest::CodePageScope codePage(12345); // a code page without a converter
    EXPECT_TRUE(Raises([&] { db.OpenDB(path.c_str(), true); }, -1, ""));
    EXPECT_FALSE(db.IsOpen()) << "the connection held before was closed first";
    // Nothing is held at this point, so CreateDB gets as far as the conversion and raises; with a
    // held handle it would have answered false.
    EXPECT_TRUE(Raises([&] { db.CreateDB(path.c_str()); }, -1, ""));
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(OpenDescriptors(path), 0);
}

TEST_F(Database, NameLikeAUriIsAPlainFileName)
{
    WorkingDirectory here(m_dir.path());
    // Read as a URI, this name would mean an in-memory database and leave no file. The checks want
    // a file bearing the whole text as its name, and no plain.db.
    const char name[] = "file:plain.db?mode=memory";
    CQDB db;
    ASSERT_TRUE(db.CreateDB(name));
    EXPECT_EQ(db.ExecCommand("CREATE TABLE t(a)"), 0);
    EXPECT_EQ(db.ExecCommand("INSERT INTO t VALUES(5)"), 0);
    EXPECT_TRUE(Exists(m_dir.file(name)));
    EXPECT_FALSE(Exists(m_dir.file("plain.db")));
    db.CloseDB();

    // A file attached for a transfer is named the same way.
    CQDB importer;
    ASSERT_TRUE(importer.OpenDB(":memory:", false));
    // The value 5 can only come from the file on disk: a URI reading would attach an empty
    // in-memory database without table t.
    ASSERT_TRUE(importer.ImportDB(name));
    EXPECT_EQ(importer.ExecScalar("SELECT a FROM t"), 5);
}

// The busy timeout the engine itself reports for the connection.
int EngineBusyTimeout(CQDB &db) { return static_cast<int>(db.ExecScalar("PRAGMA busy_timeout")); }

TEST_F(Database, BusyTimeoutIsTheSettingInTensOfSeconds)
{
    CQDB db;
    db.SetTimeout(7); // closed: not remembered
    ASSERT_TRUE(db.OpenDB(":memory:", false));
    EXPECT_EQ(EngineBusyTimeout(db), 300000) << "the default 30 is five minutes";

    // A setting counts 10000 ms and the product is capped at INT_MAX, 2147483647. 214748 gives
    // 2147480000 and still fits; 214749 would give 2147490000 and is capped.
    const struct {
        unsigned int setting;
        int milliseconds;
    } cases[] = {{1, 10000}, {0, 0}, {214748, 2147480000}, {214749, INT_MAX}, {UINT_MAX, INT_MAX}};
    for (const auto &c : cases) {
        db.SetTimeout(c.setting);
        EXPECT_EQ(EngineBusyTimeout(db), c.milliseconds) << "setting " << c.setting;
    }

    // The setting outlives a close and is applied by the next open.
    db.SetTimeout(2);
    db.CloseDB();
    ASSERT_TRUE(db.OpenDB(":memory:", false));
    EXPECT_EQ(EngineBusyTimeout(db), 20000);
}

// The flag raised decides how code is read: as the code of the exception, or as the value
// ExecCommand returns. Code 1 occurs both ways in the cases, so the number alone does not settle
// it.
struct CommandCase {
    const char *name;
    const char *sql;
    bool raised;
    int code;
};

// The test framework prints a parameter through this operator; without it a failing case would
// show as raw bytes.
std::ostream &operator<<(std::ostream &os, const CommandCase &c) { return os << c.name; }

class Command : public Database, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(Command, ReturnsOrRaises)
{
    std::string path = MakeFile("command.db");
    CQDB db;
    ASSERT_TRUE(db.OpenDB(path.c_str(), false));
    const CommandCase &c = GetParam();
    if (c.raised) {
        EXPECT_TRUE(Raises([&] { db.ExecCommand(c.sql); }, c.code, ""));
    } else {
        EXPECT_EQ(db.ExecCommand(c.sql), c.code);
    }
    // This holds for every case, so a new one must also leave exactly the one row of MakeFile.
    EXPECT_EQ(RawDb(path).Scalar("SELECT count(*) FROM t"), 1) << "no row changed";
}

// A constraint violation is returned, while faulty SQL is raised. The last case compiles and fails
// only when run: the subtraction makes the smallest 64-bit integer, whose absolute value does not
// fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, Command,
    ::testing::Values(CommandCase{"query", "SELECT * FROM t", false, 0},
                      CommandCase{"unique violation returned", "INSERT INTO t VALUES(2, 'one')", false, 19},
                      CommandCase{"empty text", "", false, 1},
                      CommandCase{"comment only", "  -- nothing to run", false, 1},
                      CommandCase{"misspelt keyword raised", "INSERTT INTO t VALUES(3, 'x')", true, 1},
                      CommandCase{"missing table raised", "DELETE FROM nowhere", true, 1},
                      CommandCase{"run-time error raised", "SELECT abs(-9223372036854775807 - 1)", true, 1}));

TEST_F(Database, OnlyTheFirstStatementRuns)
{
    std::string path = MakeFile("first.db");
    CQDB db;
    ASSERT_TRUE(db.OpenDB(path.c_str(), false));
    EXPECT_EQ(db.ExecCommand("INSERT INTO t VALUES(2, 'two'); INSERT INTO t VALUES(3, 'three')"), 0);
    // The text after the first semicolon is passed over without an error: the call returns 0 and
    // row 3 is absent.
    EXPECT_EQ(RawDb(path).Scalar("SELECT max(id) FROM t"), 2);
}

TEST_F(Database, CopyingTransfersTheConnection)
{
    std::string path = MakeFile("copy.db");
    CQDB source;
    ASSERT_TRUE(source.OpenDB(path.c_str(), false));
    source.SetTimeout(3);

    // The copy constructor empties its source, so exactly one object owns the connection. The
    // single descriptor below shows that no second connection was opened.
    CQDB copy(source);
    EXPECT_TRUE(copy.IsOpen());
    EXPECT_EQ(copy.GetPath(), path.c_str());
    EXPECT_EQ(copy.GetTimeout(), 3u);
    EXPECT_FALSE(source.IsOpen());
    EXPECT_EQ(source.GetPath(), "");
    EXPECT_EQ(copy.ExecScalar("SELECT count(*) FROM t"), 1);
    EXPECT_EQ(OpenDescriptors(path), 1);

    // Assignment closes the target's own connection first.
    std::string otherPath = MakeFile("other.db");
    CQDB target;
    ASSERT_TRUE(target.OpenDB(otherPath.c_str(), false));
    target = copy;
    EXPECT_EQ(OpenDescriptors(otherPath), 0);
    EXPECT_EQ(target.GetPath(), path.c_str());
    EXPECT_FALSE(copy.IsOpen());

    // Assignment closes the target before taking over the source, so without a guard for
    // self-assignment this line would close the very connection it should keep.
    target = target;
    EXPECT_TRUE(target.IsOpen());
    EXPECT_EQ(target.ExecScalar("SELECT count(*) FROM t"), 1);
}

TEST_F(Database, OpenFileCannotBeDeletedThroughTheLibrary)
{
    std::string path = MakeFile("held.db");
    {
        CQDB db;
        ASSERT_TRUE(db.OpenDB(path.c_str(), false));
        // The hold on the file follows the connection into the new object. A plain unlink would
        // succeed on an open file here, so the refusal comes from the library's DeleteFile.
        CQDB moved(db);
        EXPECT_FALSE(DeleteFile(path.c_str()));
        EXPECT_TRUE(Exists(path));
    }
    EXPECT_TRUE(DeleteFile(path.c_str()));
    EXPECT_FALSE(Exists(path));
}

TEST_F(Database, CloseIsRefusedWhileACursorLives)
{
    std::string path = MakeFile("cursor.db");
    CQDB db;
    ASSERT_TRUE(db.OpenDB(path.c_str(), false));
    {
        // The block ends the cursor's life before the last CloseDB. Until then closing raises 5,
        // the engine's busy code, and must leave both connection and cursor working.
        CQDBRecordSet rs = db.ExecQuery("SELECT name FROM t");
        EXPECT_TRUE(Raises([&] { db.CloseDB(); }, 5, ""));
        EXPECT_TRUE(db.IsOpen());
        EXPECT_EQ(db.GetPath(), path.c_str());
        EXPECT_EQ(rs.GetValueText(0), "one") << "the cursor still works";
        rs.MoveNext();
        ASSERT_TRUE(rs.IsEOF());
        EXPECT_TRUE(Raises([&] { db.CloseDB(); }, 5, "")) << "at its end the cursor still holds its statement";
    }
    db.CloseDB();
    EXPECT_FALSE(db.IsOpen());
}

TEST_F(Database, DestructorWithALiveCursorNeitherThrowsNorLeaks)
{
    std::string path = MakeFile("zombie.db");
    // Declared outside the block so that the cursor outlives its connection object. The destructor
    // cannot report busy by raising as CloseDB does, so the engine's connection has to stay alive
    // until Finalize releases the statement.
    CQDBRecordSet rs;
    {
        CQDB db;
        ASSERT_TRUE(db.OpenDB(path.c_str(), false));
        rs = db.ExecQuery("SELECT name FROM t");
    }
    EXPECT_EQ(rs.GetValueText(0), "one");
    rs.Finalize();
    EXPECT_EQ(OpenDescriptors(path), 0) << "the connection goes with its last statement";
}

// A second connection holds the write lock in an open transaction, so a write through m_db has to
// wait or fail. Row 10 becomes visible to others only once the holder commits.
class BusyTimeout : public Database {
protected:
    void SetUp() override
    {
        m_path = MakeFile("busy.db");
        ASSERT_TRUE(m_db.OpenDB(m_path.c_str(), false));
        m_holder = std::make_unique<RawDb>(m_path);
        ASSERT_EQ(m_holder->Exec("BEGIN IMMEDIATE; INSERT INTO t VALUES(10, 'holder');"), SQLITE_OK)
            << "a second connection takes the write lock";
    }

    void TearDown() override
    {
        // Destroying a thread that is still joinable ends the process, and this one uses m_holder,
        // so it is joined before the members go. After a test's own join this does nothing.
        if (m_release.joinable())
            m_release.join();
    }

    // Between this call and the join m_holder belongs to the thread. A second call needs a join
    // first, since assigning over a joinable thread ends the process.
    void ReleaseLockAfter(std::chrono::milliseconds delay)
    {
        m_release = std::thread([this, delay] {
            std::this_thread::sleep_for(delay);
            EXPECT_EQ(m_holder->Exec("COMMIT"), SQLITE_OK);
        });
    }

    // A new connection for each count sees committed rows only.
    long long Count(const std::string &where) { return RawDb(m_path).Scalar("SELECT count(*) FROM t WHERE " + where); }

    std::string m_path;
    CQDB m_db;
    std::unique_ptr<RawDb> m_holder;
    std::thread m_release;
};

TEST_F(BusyTimeout, OpenAppliesTheTimeout)
{
    ReleaseLockAfter(std::chrono::milliseconds(300));
    // The default timeout is five minutes and the lock goes after 300 ms, so the insert blocks
    // inside the engine and then succeeds. Without a timeout applied at opening it would return 5
    // at once.
    EXPECT_EQ(m_db.ExecCommand("INSERT INTO t VALUES(11, 'waited')"), 0);
    m_release.join();
    EXPECT_EQ(Count("id IN (10, 11)"), 2);
}

TEST_F(BusyTimeout, SetTimeoutChangesTheWait)
{
    // Zero means no waiting. The same busy state is then returned by ExecCommand but raised by
    // ExecQuery, and neither attempt may store row 11.
    m_db.SetTimeout(0);
    EXPECT_EQ(m_db.ExecCommand("INSERT INTO t VALUES(11, 'impatient')"), 5) << "busy is returned, not raised";
    EXPECT_TRUE(Raises([&] { m_db.ExecQuery("INSERT INTO t VALUES(11, 'impatient')"); }, 5, ""));

    // One unit is 10 seconds, well beyond the 200 ms for which the lock is still held.
    m_db.SetTimeout(1);
    EXPECT_EQ(m_db.GetTimeout(), 1u);
    ReleaseLockAfter(std::chrono::milliseconds(200));
    EXPECT_EQ(m_db.ExecCommand("INSERT INTO t VALUES(12, 'patient')"), 0);
    m_release.join();
    EXPECT_EQ(Count("id IN (10, 12)"), 2);
    EXPECT_EQ(Count("id = 11"), 0);
}

TEST_F(BusyTimeout, LongTimeoutStillWaits)
{
    // 300000 x 10 s does not fit the engine's milliseconds; it must not wrap
    // round to a negative value, which would mean "do not wait at all".
    m_db.SetTimeout(300000);
    ReleaseLockAfter(std::chrono::milliseconds(200));
    EXPECT_EQ(m_db.ExecCommand("INSERT INTO t VALUES(11, 'waited')"), 0);
    m_release.join();
    EXPECT_EQ(Count("id = 11"), 1);
}

} // namespace
