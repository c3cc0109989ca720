#pragma once

#include <cctype>
#include <cstddef>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace qdbtest {

// The folder of the shared Jet files, or empty when it is missing.
inline std::string JetFixturesDir()
{
    std::string dir = FixturesDir() + "/jet";
    return std::filesystem::is_directory(dir) ? dir : std::string();
}

// Copies a shared Jet file into `folder` (the shared files are read-only and
// shared between test runs) and returns the copy's path.
inline std::string CopyJetFixture(const std::string &name, const TempDir &folder, const std::string &as = "")
{
    std::string copy = folder.file(as.empty() ? name : as);
    std::filesystem::copy_file(JetFixturesDir() + "/" + name, copy);
    return copy;
}

// A test-case name for a fixture file name: "jet4-types.mdb" gives jet4_types_mdb.
inline std::string JetFixtureCaseName(const ::testing::TestParamInfo<const char *> &info)
{
    std::string name = info.param;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// A damaged copy of a shared Jet file in `folder`: its first `keepBytes`
// bytes (all of them for 0), then the byte patch in `patchFile` applied. A
// patch file holds lines "<offset> <hex bytes...>" (the offset in hex as well;
// "#" begins a comment). Returns the copy's path.
std::string DamagedJetFixture(const std::string &name, const TempDir &folder, size_t keepBytes,
                              const std::string &patchFile = "");

} // namespace qdbtest

// Skips (or fails, when servers and fixtures are required) a test that needs the Jet files.
#define QDB_REQUIRE_JET_FIXTURES()                                                                                     \
    do {                                                                                                               \
        if (::qdbtest::JetFixturesDir().empty())                                                                       \
            QDB_SKIP_OR_FAIL("the Jet fixtures are missing: " + ::qdbtest::FixturesDir() + "/jet");                    \
    } while (0)
