/*
 * Runs the Windows-style file calls on real files in a temporary folder and checks the outcome
 * with plain stat calls. The tests cover attributes as permission bits, names in the ANSI code
 * page, the identity of a file under several names, and the register of files held open, which
 * DeleteFile consults before it removes anything. Each test has a folder of its own, but the
 * register is reached through free functions, so a hold has to end with the test that took it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "host/open_files.h"
#include "support/test_support.h"

namespace {

// Makes an empty file with exactly the given mode, or empties an existing one and changes its
// mode. A failed ASSERT leaves only this helper; the calling test runs on.
void CreateFile(const std::string &path, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, mode);
    ASSERT_GE(fd, 0) << path;
    ::close(fd);
    // The umask may clear bits of the mode given to open, and open ignores that mode for a file
    // that already exists; chmod sets it exactly in both cases.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

mode_t ModeOf(const std::string &path)
{
    struct stat status;
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    // Drops the file type bits and keeps the permissions with the set-id and sticky bits.
    return status.st_mode & 07777;
}

bool Exists(const std::string &path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

class Files : public ::testing::Test {
protected:
    qdbtest::TempDir m_dir;
};

TEST_F(Files, ReadOnlyIsTheOwnersWritePermission)
{
    // Tests run as root, which writes anyway: the mode bits themselves are checked.
    const std::string path = m_dir.file("data.qdb");
    CreateFile(path, 0664);
    EXPECT_EQ(GetFileAttributes(path.c_str()), FILE_ATTRIBUTE_NORMAL);

    EXPECT_TRUE(SetFileAttributes(path.c_str(), FILE_ATTRIBUTE_READONLY));
    // 0664 less the owner's write bit 0200 is 0464; the group keeps its write permission.
    EXPECT_EQ(ModeOf(path), 0464u);
    EXPECT_EQ(GetFileAttributes(path.c_str()), FILE_ATTRIBUTE_READONLY);

    EXPECT_TRUE(SetFileAttributes(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(ModeOf(path), 0664u) << "clearing adds the owner's write and keeps the rest";

    CreateFile(path, 0440);
    EXPECT_EQ(GetFileAttributes(path.c_str()) & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
    // Takes the current attributes and removes one bit, as callers commonly do. Of 0440 only the
    // owner's write comes back, giving 0640: the group does not gain it.
    EXPECT_TRUE(SetFileAttributes(path.c_str(), GetFileAttributes(path.c_str()) & ~FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ModeOf(path), 0640u);
}

TEST_F(Files, FoldersAndMissingPaths)
{
    EXPECT_EQ(GetFileAttributes(m_dir.path().c_str()) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    const std::string missing = m_dir.file("missing.qdb");
    EXPECT_EQ(GetFileAttributes(missing.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(SetFileAttributes(missing.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(DeleteFile(missing.c_str()));
    EXPECT_FALSE(DeleteFile(m_dir.path().c_str())) << "folders are not deleted as files";

    CFileFind find;
    EXPECT_FALSE(find.FindFile(missing.c_str()));
    // A path without wildcards finds the folder itself, not its contents, and the entry can be
    // queried at once, before any FindNextFile.
    EXPECT_TRUE(find.FindFile(m_dir.path().c_str()));
    EXPECT_TRUE(find.IsDirectory());
    // One plain path gives one match, so there is nothing further to find.
    EXPECT_FALSE(find.FindNextFile());
    find.Close();
    // After Close the finder no longer answers from the entry it had.
    EXPECT_FALSE(find.IsDirectory());
}

TEST_F(Files, AnsiNamesReachTheUtf8File)
{
    qdbtest::CodePageScope korean(949);
    const std::string utf8Path = m_dir.file("\xED\x95\x9C\xEA\xB8\x80.qdb"); // 한글.qdb as the engine names it
    const std::string ansiPath = m_dir.file("\xC7\xD1\xB1\xDB.qdb");
    // Only the UTF-8 name is created, so every call below that succeeds with the ANSI name must
    // have converted it.
    CreateFile(utf8Path, 0644);

    CFileFind find;
    ASSERT_TRUE(find.FindFile(ansiPath.c_str()));
    // The name comes back in the caller's code page, not as the UTF-8 bytes on disk.
    EXPECT_EQ(find.GetFileName(), "\xC7\xD1\xB1\xDB.qdb");
    EXPECT_FALSE(find.IsDirectory());
    EXPECT_TRUE(SetFileAttributes(ansiPath.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ModeOf(utf8Path), 0444u);
    // The extra /./ makes the two texts differ, so comparing the paths as strings would not be
    // enough.
    EXPECT_TRUE(qdb_host::SameFile(ansiPath.c_str(), (m_dir.path() + "/./\xC7\xD1\xB1\xDB.qdb").c_str()));
    EXPECT_TRUE(DeleteFile(ansiPath.c_str()));
    EXPECT_FALSE(Exists(utf8Path));
}

TEST_F(Files, SameFileByDeviceAndInode)
{
    const std::string a = m_dir.file("a.qdb"), b = m_dir.file("b.qdb"), link = m_dir.file("link.qdb");
    CreateFile(a, 0644);
    CreateFile(b, 0644);
    // A hard link: two names for one inode, while b is a separate file with equal contents.
    ASSERT_EQ(::link(a.c_str(), link.c_str()), 0);
    EXPECT_TRUE(qdb_host::SameFile(a.c_str(), link.c_str()));
    EXPECT_FALSE(qdb_host::SameFile(a.c_str(), b.c_str()));
    // No A.qdb exists, and a path that leads to no file is the same as none.
    EXPECT_FALSE(qdb_host::SameFile(a.c_str(), m_dir.file("A.qdb").c_str())) << "letter case counts on Linux";
}

TEST_F(Files, HeldOpenFilesAreNotDeleted)
{
    const std::string path = m_dir.file("held.qdb"), link = m_dir.file("other-name.qdb");
    CreateFile(path, 0644);
    ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
    {
        qdb_host::OpenFileHold first(path.c_str());
        ASSERT_TRUE(first.IsHolding());
        // A second hold on the same file, taken through its other name. Holds are counted per
        // file, so releasing this one leaves the first in force.
        qdb_host::OpenFileHold second(link.c_str());
        EXPECT_TRUE(qdb_host::IsHeldOpen(path.c_str()));
        EXPECT_FALSE(DeleteFile(link.c_str())) << "another name of a held file";
        second.Release();
        EXPECT_FALSE(DeleteFile(path.c_str())) << "still held by the first";
        // The move hands the hold over without a gap: first is left empty, and the file is
        // released once, when moved goes out of scope.
        qdb_host::OpenFileHold moved(std::move(first));
        EXPECT_FALSE(first.IsHolding());
        EXPECT_TRUE(qdb_host::IsHeldOpen(path.c_str()));
    }
    EXPECT_TRUE(Exists(path));
    EXPECT_FALSE(qdb_host::IsHeldOpen(path.c_str()));
    // The same call that was refused above succeeds once the last hold has ended.
    EXPECT_TRUE(DeleteFile(path.c_str()));
    EXPECT_FALSE(Exists(path));

    // A file that does not exist cannot be held, and neither the hold object nor the plain call
    // registers anything for it.
    EXPECT_FALSE(qdb_host::OpenFileHold(m_dir.file("none").c_str()).IsHolding());
    EXPECT_FALSE(qdb_host::RegisterOpenFile(m_dir.file("none").c_str()));
}

} // namespace
