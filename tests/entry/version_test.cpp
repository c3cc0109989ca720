// The version the library answers at run time against the headers it was
// built with and against the file the dynamic loader actually mapped.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include <qdb/version.h>

namespace {

std::string FileName(const std::string &path) { return path.substr(path.find_last_of('/') + 1); }

TEST(Version, LoadedLibraryAnswersTheHeadersVersion)
{
    EXPECT_STREQ(QDB_VERSION_STRING, qdbVersion());
    EXPECT_EQ(std::to_string(QDB_VERSION_MAJOR) + "." + std::to_string(QDB_VERSION_MINOR) + "." +
                  std::to_string(QDB_VERSION_PATCH),
              QDB_VERSION_STRING);
}

TEST(Version, LibraryFileAndSonameCarryTheVersion)
{
    Dl_info info{};
    ASSERT_NE(0, dladdr(reinterpret_cast<void *>(&qdbVersion), &info));
    ASSERT_NE(nullptr, info.dli_fname);
    // The loader found the library under its SONAME, which carries the major version only.
    EXPECT_EQ("libqdb.so." + std::to_string(QDB_VERSION_MAJOR), FileName(info.dli_fname));
    char real[PATH_MAX];
    ASSERT_NE(nullptr, realpath(info.dli_fname, real)) << info.dli_fname;
    EXPECT_EQ(std::string("libqdb.so.") + qdbVersion(), FileName(real));
}

} // namespace
