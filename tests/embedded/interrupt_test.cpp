// Interrupt, the one call of a connection meant for another thread. These
// tests also run under ThreadSanitizer (a tree configured with
// -DQDB_SANITIZE=thread builds this program alone), since a race need not
// fail on every run.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <qdb/qdb.h>

#include "support/raised.h"
#include "support/raw_db.h"
#include "support/test_support.h"

namespace {

using qdbtest::Raises;

// Calls Interrupt on a connection from a thread of its own, over and over,
// until it goes.
class Interrupter {
public:
    explicit Interrupter(CQDB &db, std::chrono::microseconds pause = std::chrono::microseconds(0))
        : m_thread([this, &db, pause] {
              while (!m_done) {
                  db.Interrupt();
                  ++m_calls;
                  if (pause.count() > 0)
                      std::this_thread::sleep_for(pause);
              }
          })
    {
    }
    ~Interrupter()
    {
        m_done = true;
        m_thread.join();
    }
    Interrupter(const Interrupter &) = delete;
    Interrupter &operator=(const Interrupter &) = delete;

    long calls() const { return m_calls; }

private:
    std::atomic<bool> m_done{false};
    std::atomic<long> m_calls{0};
    std::thread m_thread;
};

TEST(Interrupt, FromAnotherThreadStopsAStatement)
{
    CQDB db;
    ASSERT_TRUE(db.OpenDB(":memory:", false));
    // Never ends by itself.
    const char *endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";

    int command = 0;
    {
        // An interrupt reaches only a running statement, so it is repeated
        // until the statement has stopped.
        Interrupter interrupter(db, std::chrono::milliseconds(5));
        EXPECT_TRUE(Raises([&] { db.ExecQuery(endless); }, 9, ""));
        // ExecCommand returns the code of the stopped step; an interrupt that
        // lands while the text is still being compiled is raised instead.
        try {
            command = db.ExecCommand(endless);
        } catch (CQDBException *e) {
            command = e->GetLastErrorCode();
            e->Delete();
        }
    }
    EXPECT_EQ(command, 9);
    EXPECT_EQ(db.ExecScalar("SELECT 1"), 1) << "the connection is usable afterwards";
}

// The owner opens, closes, reopens and hands over the connection while
// another thread keeps interrupting it: every interrupt meets a live handle
// or none, never one being opened or freed.
TEST(Interrupt, FromAnotherThreadWhileTheOwnerOpensClosesAndCopies)
{
    qdbtest::TempDir dir;
    const std::string path = dir.file("interrupted.db");
    ASSERT_EQ(SQLITE_OK, qdbtest::RawDb(path).Exec("CREATE TABLE T(v); INSERT INTO T VALUES (1);"));
    CQDB db;
    Interrupter interrupter(db);
    for (int round = 0; round < 300; ++round) {
        ASSERT_TRUE(db.OpenDB(round % 2 ? path.c_str() : ":memory:", false));
        try {
            EXPECT_EQ(db.ExecScalar("SELECT COUNT(*) FROM sqlite_master"), round % 2);
        } catch (CQDBException *e) {
            EXPECT_EQ(e->GetLastErrorCode(), 9) << "only an interrupt stops it";
            e->Delete();
        }
        CQDB moved(db); // the connection changes hands and comes back
        db = moved;
        ASSERT_TRUE(db.IsOpen());
        db.CloseDB();
    }
    EXPECT_GT(interrupter.calls(), 0);
    EXPECT_FALSE(db.IsOpen());
}

} // namespace
