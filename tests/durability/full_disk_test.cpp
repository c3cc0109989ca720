// A full disk, without root: the writer program (writer.cpp) runs one step of
// each writing operation of the library with a budget of bytes by which the
// files of its folder may grow (the journals, the temporary files of the
// engine and the export's new file included), through a module loaded with
// LD_PRELOAD (full_disk.c) whose writes fail with ENOSPC once the budget is
// spent; and with the engine's max_page_count at the database file's size.
// Each step must answer failure and leave the files as they were, read back
// through the raw engine, or answer success with the step done.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

using durability::Digest;
using durability::Mark;
using durability::Operation;
using durability::ParseMark;
using durability::WriterProcess;

// The module's settings for a folder: the budget (-1 for none) and where the
// bytes used are reported.
std::vector<std::string> FullDisk(const std::string &folder, long long budget, const std::string &report)
{
    std::string preload = std::string("LD_PRELOAD=") + QDB_FULL_DISK_MODULE;
    std::string sanitizer = "ASAN_OPTIONS=";
    // An instrumented writer wants its sanitizer's runtime first of all libraries.
    if (const char *options = std::getenv("ASAN_OPTIONS"))
        sanitizer += std::string(options) + ":";
    sanitizer += "verify_asan_link_order=0";
    return {preload, sanitizer, "QDB_FULL_DISK_DIR=" + folder + "/",
            "QDB_FULL_DISK_BYTES=" + (budget < 0 ? std::string() : std::to_string(budget)),
            "QDB_FULL_DISK_REPORT=" + report,
            // The engine's temporary files (VACUUM's copy) go into the full folder too.
            "SQLITE_TMPDIR=" + folder};
}

class FullDiskTest : public durability::OperationTest {
protected:
    // Runs step 1 in the folder with these settings; whether it succeeded.
    bool RunStep(const std::string &folder, const std::vector<std::string> &environment)
    {
        WriterProcess writer({GetParam().name, folder, "run", "1", "1"}, environment);
        Mark mark;
        for (std::string line = writer.ReadLine(); !line.empty(); line = writer.ReadLine())
            mark = ParseMark(line);
        EXPECT_EQ(0, writer.Wait()) << "the writer ended by itself";
        EXPECT_EQ('E', mark.kind) << "the step ended";
        return mark.ok;
    }

    // The step answered failure with the files as before, or success with the step done.
    void ExpectOldOrNew(const std::string &folder, bool ok, const std::string &before, const std::string &after,
                        const std::string &what)
    {
        EXPECT_EQ("ok", durability::Integrity(GetParam(), folder)) << what;
        EXPECT_EQ(ok ? after : before, Digest(GetParam(), folder)) << what << (ok ? ": succeeded" : ": failed");
        EXPECT_EQ(std::vector<std::string>{}, durability::EntriesContaining(folder, ".qdb-export-")) << what;
    }
};

TEST_P(FullDiskTest, EveryStepFailsWholeOrSucceeds)
{
    const std::string reference = Folder("reference");
    const std::string before = Digest(GetParam(), reference);
    const std::string report = m_dir.file("used");
    ASSERT_TRUE(RunStep(reference, FullDisk(reference, -1, report)));
    const std::string after = Digest(GetParam(), reference);
    long long needed = 0;
    std::ifstream(report) >> needed;
    ASSERT_GT(needed, 0) << "the step makes its files grow";

    int failures = 0;
    for (long long budget : {0LL, needed / 16, needed / 4, needed / 2, needed * 3 / 4, needed - 1}) {
        const std::string folder = Folder("budget" + std::to_string(budget));
        const bool ok = RunStep(folder, FullDisk(folder, budget, report));
        failures += !ok;
        ExpectOldOrNew(folder, ok, before, after, "a budget of " + std::to_string(budget) + " bytes");
        if (budget == 0) {
            EXPECT_FALSE(ok) << "nothing can be written";
        }
    }
    std::printf("%s: %lld bytes needed, 6 budgets below, %d failures\n", GetParam().name, needed, failures);

    const std::string limited = Folder("pages");
    const bool ok = RunStep(limited, {std::string(durability::kPageLimitVariable) + "=1"});
    ExpectOldOrNew(limited, ok, before, after, "max_page_count at the file's size");
    if (GetParam().growsItsFile) {
        EXPECT_FALSE(ok) << "the step needs pages the file may not have";
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, FullDiskTest, ::testing::ValuesIn(durability::Operations()),
                         [](const ::testing::TestParamInfo<Operation> &info) { return std::string(info.param.name); });

} // namespace
