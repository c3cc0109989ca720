// Crash consistency: the writer program (writer.cpp) runs each writing
// operation of the library step by step and is killed with SIGKILL at a
// random moment of its run, again and again. Each run records where the kill
// landed (inside a step, or between steps) and checks, through the raw
// engine, that every file passes the integrity check and holds the state of
// the steps completed before the kill, or, for a kill inside a step, of that
// step completed too: never a state in between, never a lost file.
//
// QDB_CRASH_KILLS sets the kills per operation (default 30), QDB_CRASH_SEED
// the seed of the kill moments (default: from the clock; every failure names
// it). scripts/crash-test.sh runs as many as asked.
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

using durability::Digest;
using durability::Mark;
using durability::Operation;
using durability::ParseMark;
using durability::RunWriter;
using durability::WriterProcess;
using Clock = std::chrono::steady_clock;

unsigned long long Setting(const char *name, unsigned long long fallback)
{
    const char *value = std::getenv(name);
    return value && *value ? std::strtoull(value, nullptr, 10) : fallback;
}

// The seed of this run of the test program, the same for every operation.
unsigned long long Seed()
{
    static const unsigned long long seed =
        Setting("QDB_CRASH_SEED", static_cast<unsigned long long>(std::time(nullptr)) ^ getpid());
    return seed;
}

class CrashTest : public durability::OperationTest {
protected:
    // Runs the steps unkilled, pausing after each, and gives the digests of
    // the files before and after every step, and the time the steps took.
    std::vector<std::string> ReferenceStates(std::chrono::microseconds &duration)
    {
        const Operation &operation = GetParam();
        const std::string folder = Folder("reference");
        std::vector<std::string> states{Digest(operation, folder)};
        WriterProcess writer({operation.name, folder, "run", "1", std::to_string(operation.steps), "paced"});
        EXPECT_EQ('R', ParseMark(writer.ReadLine()).kind);
        duration = std::chrono::microseconds(0);
        for (int step = 1; step <= operation.steps; ++step) {
            const Clock::time_point begun = Clock::now();
            EXPECT_EQ('B', ParseMark(writer.ReadLine()).kind);
            const Mark end = ParseMark(writer.ReadLine());
            duration += std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begun);
            EXPECT_TRUE(end.kind == 'E' && end.step == step && end.ok) << "step " << step << " failed unkilled";
            states.push_back(Digest(operation, folder));
            writer.Go();
        }
        EXPECT_EQ(0, writer.Wait());
        return states;
    }
};

TEST_P(CrashTest, EveryKillLeavesTheStateBeforeOrAfterAStep)
{
    const Operation &operation = GetParam();
    const int kills = static_cast<int>(Setting("QDB_CRASH_KILLS", 30));
    std::chrono::microseconds duration;
    const std::vector<std::string> states = ReferenceStates(duration);
    ASSERT_EQ(static_cast<size_t>(operation.steps + 1), states.size());

    std::mt19937_64 random(Seed() ^ std::hash<std::string>()(operation.name));
    std::uniform_int_distribution<long long> moment(0, duration.count() + duration.count() / 10);
    int inside = 0;
    for (int kill = 0; kill < kills; ++kill) {
        const long long delay = moment(random);
        const std::string folder = Folder("kill" + std::to_string(kill));
        Mark last;
        {
            WriterProcess writer({operation.name, folder, "run", "1", std::to_string(operation.steps)});
            last = ParseMark(writer.ReadLine());
            ASSERT_EQ('R', last.kind);
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
            writer.Kill();
            for (std::string line = writer.ReadLine(); !line.empty(); line = writer.ReadLine())
                last = ParseMark(line);
            writer.Wait();
        }
        // Inside step n: before or after it; after step n: that state alone.
        std::set<std::string> allowed;
        if (last.kind == 'B') {
            ++inside;
            allowed = {states[static_cast<size_t>(last.step - 1)], states[static_cast<size_t>(last.step)]};
        } else {
            allowed = {states[last.kind == 'E' ? static_cast<size_t>(last.step) : 0]};
        }
        const std::string where = "seed " + std::to_string(Seed()) + ", kill " + std::to_string(kill) + " after " +
                                  std::to_string(delay) + " us, " +
                                  (last.kind == 'B' ? "inside step " : "after step ") +
                                  std::to_string(last.kind == 'R' ? 0 : last.step);
        EXPECT_EQ("ok", durability::Integrity(operation, folder)) << where;
        EXPECT_EQ(1u, allowed.count(Digest(operation, folder))) << where;
        // What the kill left beside the files goes with the next run.
        ASSERT_TRUE(RunWriter({operation.name, folder, "run", "1", "1"})) << where;
        EXPECT_EQ(std::vector<std::string>{}, durability::EntriesContaining(folder, ".qdb-export-")) << where;
        EXPECT_EQ("ok", durability::Integrity(operation, folder)) << where;
    }
    std::printf("%s: %d kills, %d inside a step, seed %llu\n", operation.name, kills, inside, Seed());
    RecordProperty("kills", kills);
    RecordProperty("inside", inside);
    EXPECT_GT(inside, 0) << "no kill landed inside a step (seed " << Seed() << ")";
}

INSTANTIATE_TEST_SUITE_P(Operations, CrashTest, ::testing::ValuesIn(durability::Operations()),
                         [](const ::testing::TestParamInfo<Operation> &info) { return std::string(info.param.name); });

} // namespace
