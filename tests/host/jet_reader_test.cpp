// The Jet reader program's run and its answer, below the DAO classes: how the
// program is started and ended, and what the library makes of what it says.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "reader/property_blob.h"
#include "reader_answer.h"
#include "reader_process.h"
#include "reader_protocol.h"
#include "support/jet_fixture.h"
#include "support/limited_child.h"

namespace {

using qdb::dao::FileDescriptor;
using qdb::dao::ReaderLimits;
using qdb::dao::ReaderRun;
using qdb::dao::RunReader;
using qdb::jetreader::Answer;
using qdb::jetreader::DecodeAnswer;
using qdb::jetreader::PropertyBlobIsSound;

// First the time limit, then the largest answer in bytes (1048576). Tests that want a timeout pass
// 200 instead of 20000.
const ReaderLimits kGenerous{20000, 1 << 20};

// Runs a shell command as the reader program, with /dev/null as its file.
ReaderRun RunShell(const std::string &command, const ReaderLimits &limits = kGenerous,
                   const std::vector<const char *> &passed = {})
{
    // The descriptor is a named local so that it lives until RunReader has returned; Get() hands
    // over just its number.
    FileDescriptor file(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    return RunReader("/bin/sh", {"-c", command}, file.Get(), passed, limits);
}

using qdbtest::NoChildLeft;

TEST(ReaderProcess, GetsOnlyItsFileTheAnswerPipeAndDevNullAsDescriptors)
{
    // A descriptor of the application without close-on-exec is not inherited.
    FileDescriptor devNull(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    // F_DUPFD takes the lowest free number from 10 up, and the copy does not carry the
    // close-on-exec flag of its source. An exec would therefore pass it on unless the library
    // closes it.
    FileDescriptor stray(::fcntl(devNull.Get(), F_DUPFD, 10));
    ASSERT_TRUE(stray.IsOpen());
    // The shell's own descriptors first; then those of ls, which adds one
    // for the folder it lists.
    const ReaderRun run = RunShell("o=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2 /proc/$$/fd/3); "
                                   "echo $o >&4; exec ls /proc/self/fd >&4");
    ASSERT_EQ(run.end, ReaderRun::End::answered);
    // The unquoted echo joins the four link targets into one line; descriptor 3 is the file
    // RunShell opened, and 4 is the answer pipe. An inherited stray would appear in the list as 10
    // or higher.
    EXPECT_EQ(run.answer, "/dev/null /dev/null /dev/null /dev/null\n0\n1\n2\n3\n4\n5\n");
    EXPECT_TRUE(NoChildLeft());
}

TEST(ReaderProcess, GetsOnlyThePassedEnvironmentAnEmptySignalMaskAndDefaultActions)
{
    ::setenv("QDB_TEST_PASSED", "yes", 1);
    ::setenv("QDB_TEST_DROPPED", "yes", 1);
    // A blocked signal mask and ignored signals survive both fork and exec. SIGTERM is blocked and
    // SIGUSR1 ignored here so that the child would show them if the library did not reset them.
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &previous), 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction usr1 {};
    ASSERT_EQ(::sigaction(SIGUSR1, &ignore, &usr1), 0);

    // QDB_TEST_UNSET is on the passed list but has no value here, so it must simply be absent. The
    // status file is that of the shell itself ($$), and it gives the blocked mask before the
    // ignored one.
    const ReaderRun run = RunShell("env | grep QDB_TEST_ >&4; grep -E '^Sig(Blk|Ign)' /proc/$$/status | cut -f2 >&4",
                                   kGenerous, {"QDB_TEST_PASSED", "QDB_TEST_UNSET"});

    ::sigaction(SIGUSR1, &usr1, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::unsetenv("QDB_TEST_PASSED");
    ::unsetenv("QDB_TEST_DROPPED");
    // The signal settings and variables are put back before this point, because a failing ASSERT
    // leaves the test at once and would carry them into the next one.
    ASSERT_EQ(run.end, ReaderRun::End::answered);
    std::istringstream lines(run.answer);
    std::string environment, blockedMask, ignoredMask;
    // Reading by words relies on exactly one environment line. A second variable that got through
    // would take the place of the blocked mask.
    lines >> environment >> blockedMask >> ignoredMask;
    EXPECT_EQ(environment, "QDB_TEST_PASSED=yes");
    // Signals 1 to 31; the C library's own (32 and up) are its business.
    EXPECT_EQ(std::stoull(blockedMask, nullptr, 16) & 0x7FFFFFFFu, 0u) << blockedMask;
    // Signal n is bit n - 1 of the hexadecimal mask, so the mask 0x7FFFFFFF keeps signals 1 to 31.
    // SIGTERM, number 15, would show as 0x4000.
    EXPECT_EQ(std::stoull(ignoredMask, nullptr, 16) & 0x7FFFFFFFu, 0u) << ignoredMask;
}

TEST(ReaderProcess, AProgramThatOverrunsItsTimeOrAnswerIsKilledAndReaped)
{
    // With exec, sleep takes over the shell's process, so the process that is killed is the
    // sleeper itself and no grandchild is left running.
    const ReaderRun slow = RunShell("exec sleep 60", ReaderLimits{200, 1 << 20});
    EXPECT_EQ(slow.end, ReaderRun::End::timedOut);
    EXPECT_TRUE(NoChildLeft());

    // Closing its answer descriptor is not the end of a program that lingers.
    const ReaderRun closed = RunShell("echo early >&4; exec 4>&-; exec sleep 60", ReaderLimits{200, 1 << 20});
    // The complete answer decides the result, although the program is still asleep when its pipe
    // ends. The library has to end the child itself, which the check for remaining children
    // confirms.
    EXPECT_EQ(closed.end, ReaderRun::End::answered);
    EXPECT_EQ(closed.answer, "early\n");
    EXPECT_TRUE(NoChildLeft());

    // The program writes without end, so with this generous time it is the limit of 100000 bytes
    // that stops it. What was kept of the answer must not exceed that limit either.
    const ReaderRun talkative = RunShell("exec yes >&4", ReaderLimits{20000, 100000});
    EXPECT_EQ(talkative.end, ReaderRun::End::tooLong);
    EXPECT_LE(talkative.answer.size(), 100000u);
    EXPECT_TRUE(NoChildLeft());

    // No such program exists, so the start itself fails, and the system's error has to come back
    // to the caller. This keeps a missing program apart from one that ran and gave no answer.
    const ReaderRun missing = RunReader("/nonexistent/qdb-jet-reader", {}, 0, {}, kGenerous);
    EXPECT_EQ(missing.end, ReaderRun::End::notStarted);
    EXPECT_EQ(missing.startError, ENOENT);
}

// An application may ignore SIGCHLD (the system then reaps children at once,
// and waitpid fails with ECHILD) or reap every child in its handler.
void ReapEveryChild(int)
{
    // The last waitpid of the loop can set errno, for example to ECHILD when no child is left. The
    // handler may interrupt code that is about to read errno, so the old value is restored.
    const int saved = errno;
    // Several children that end close together may raise a single SIGCHLD, hence the loop. WNOHANG
    // returns 0 while the remaining children still run, so the handler does not block.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {}
    errno = saved;
}

// The parameter is the SIGCHLD disposition that is in force while the reader runs.
class ChildSignal : public ::testing::TestWithParam<void (*)(int)> {};

TEST_P(ChildSignal, WhateverTheApplicationDoesWithItTheAnswerAndTheEndAreRight)
{
    struct sigaction action {};
    action.sa_handler = GetParam();
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGCHLD, &action, &previous), 0);
    // Under either disposition the child's exit status may be gone before the library asks for it.
    // One run that answers and one that must be killed show that both ends come out right all the
    // same.
    const ReaderRun answered = RunShell("echo answer >&4");
    const ReaderRun slow = RunShell("exec sleep 60", ReaderLimits{200, 1 << 20});
    ::sigaction(SIGCHLD, &previous, nullptr);

    EXPECT_EQ(answered.end, ReaderRun::End::answered);
    EXPECT_EQ(answered.answer, "answer\n");
    EXPECT_EQ(slow.end, ReaderRun::End::timedOut);
    EXPECT_TRUE(NoChildLeft());
}

INSTANTIATE_TEST_SUITE_P(Dispositions, ChildSignal, ::testing::Values(SIG_IGN, &ReapEveryChild),
                         [](const ::testing::TestParamInfo<void (*)(int)> &info) {
                             // With just two parameters, whatever is not SIG_IGN is the reaping
                             // handler. GoogleTest accepts only letters, digits and underscores in
                             // these names.
                             return std::string(info.param == SIG_IGN ? "Ignored" : "ReapedByTheApplication");
                         });

// Answers built by hand, in the form reader_protocol.h gives.
std::string Record(char tag, const std::string &payload)
{
    // A record is a tag, the payload's length in four bytes, lowest first, and the payload.
    // Record('E', Little(2, 4)) gives 'E', 04 00 00 00, 02 00 00 00: nine bytes.
    std::string record(1, tag);
    for (int i = 0; i < 4; ++i)
        record += static_cast<char>((payload.size() >> (8 * i)) & 0xFF);
    return record + payload;
}

// Gives the lowest byte first: Little(300, 4) is 2C 01 00 00. Bytes above the width are dropped
// without notice, so the value has to fit.
std::string Little(uint32_t value, int width)
{
    std::string bytes;
    for (int i = 0; i < width; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// The fixed part takes 2 + 4 + 4 + 1 = 11 bytes. The name follows without a length of its own and
// ends where the record ends.
std::string Column(int type, int32_t size, int32_t ordinal, int required, const std::string &name)
{
    return Record('C', Little(static_cast<uint32_t>(type), 2) + Little(static_cast<uint32_t>(size), 4) +
                           Little(static_cast<uint32_t>(ordinal), 4) + Little(static_cast<uint32_t>(required), 1) +
                           name);
}

std::string TableName(int system, const std::string &name)
{
    return Record('N', Little(static_cast<uint32_t>(system), 1) + name);
}

// The length comes from the array's size, so the bytes need no terminating zero. The answers below
// are built from this constant and must stay after it, since constants in one source file are
// initialized in the order they are written.
const std::string kMagic(qdb::jetreader::kMagic, sizeof qdb::jetreader::kMagic);
const std::string kTables =
    kMagic + TableName(1, "MSysObjects") + TableName(0, "\xED\x95\x9C") + Record('E', Little(2, 4));
// Ordinal 300 does not fit in one byte; a decoder that read just the lowest would report 44. The
// end record carries the number of columns, 2.
const std::string kTable = kMagic + Record('T', "Table1") + Column(10, 50, 0, 0, "A") +
                           Column(16, 17, 300, 1, "\xED\x95\x9C") + Record('E', Little(2, 4));

TEST(ReaderAnswer, DecodesEachKindOfAnswer)
{
    EXPECT_EQ(DecodeAnswer(kMagic + Record('D', "")).kind, Answer::Kind::database);
    EXPECT_EQ(DecodeAnswer(kMagic + Record('F', "")).kind, Answer::Kind::failed);

    const Answer table = DecodeAnswer(kTable);
    ASSERT_EQ(table.kind, Answer::Kind::table);
    EXPECT_EQ(table.tableName, "Table1");
    ASSERT_EQ(table.columns.size(), 2u);
    EXPECT_EQ(table.columns[0].name, "A");
    EXPECT_EQ(table.columns[0].type, 10);
    EXPECT_EQ(table.columns[0].size, 50);
    EXPECT_FALSE(table.columns[0].required);
    EXPECT_EQ(table.columns[1].name, "\xED\x95\x9C");
    EXPECT_EQ(table.columns[1].type, 16);
    EXPECT_EQ(table.columns[1].ordinal, 300);
    EXPECT_TRUE(table.columns[1].required);

    const Answer noColumns = DecodeAnswer(kMagic + Record('T', "t") + Record('E', Little(0, 4)));
    EXPECT_EQ(noColumns.kind, Answer::Kind::table);
    EXPECT_TRUE(noColumns.columns.empty());

    const Answer tables = DecodeAnswer(kTables);
    ASSERT_EQ(tables.kind, Answer::Kind::tables);
    ASSERT_EQ(tables.tables.size(), 2u);
    EXPECT_EQ(tables.tables[0].name, "MSysObjects");
    EXPECT_TRUE(tables.tables[0].system);
    EXPECT_EQ(tables.tables[1].name, "\xED\x95\x9C");
    EXPECT_FALSE(tables.tables[1].system);
    // An end record with count 0 and no table record before it is a list without tables, not an
    // error; with a table record in front, as above, it is a table without columns.
    const Answer noTables = DecodeAnswer(kMagic + Record('E', Little(0, 4)));
    EXPECT_EQ(noTables.kind, Answer::Kind::tables);
    EXPECT_TRUE(noTables.tables.empty());
}

TEST(ReaderAnswer, AnAnswerCutShortAnywhereIsNoAnswer)
{
    // The cuts run from the empty string to one byte short of the whole. Some fall exactly between
    // two records, where every record is intact and just the missing end record gives the cut
    // away.
    for (const std::string &answer : {kTable, kTables})
        for (size_t length = 0; length < answer.size(); ++length)
            EXPECT_EQ(DecodeAnswer(answer.substr(0, length)).kind, Answer::Kind::invalid) << length;
}

TEST(ReaderAnswer, WhatTheProgramMustNotSayIsNoAnswer)
{
    // This beginning is left open so that the cases can add their own records; end1 closes an
    // answer that claims one record.
    const std::string table = kMagic + Record('T', "t");
    const std::string end1 = Record('E', Little(1, 4));
    std::string tooMany = table;
    // The loop runs through the limit itself and so adds one column too many. The end record
    // states that same number, so the count agrees and only the limit can refuse the answer.
    for (size_t i = 0; i <= qdb::jetreader::kMaxColumns; ++i)
        tooMany += Column(10, 0, static_cast<int32_t>(i), 0, "c");
    tooMany += Record('E', Little(static_cast<uint32_t>(qdb::jetreader::kMaxColumns + 1), 4));
    std::string tooManyTables = kMagic;
    for (size_t i = 0; i <= qdb::jetreader::kMaxTables; ++i)
        tooManyTables += TableName(0, "t");
    tooManyTables += Record('E', Little(static_cast<uint32_t>(qdb::jetreader::kMaxTables + 1), 4));
    // Each case breaks one rule of an otherwise well-formed answer. The short column has 10
    // payload bytes where the fixed part needs 11, and the name with a zero byte is built with an
    // explicit length because a plain literal would end at the zero.
    const struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"another magic", "QJR2" + Record('D', "")},
        {"two answers", kMagic + Record('D', "") + Record('F', "")},
        {"bytes after the answer", kTable + "x"},
        {"a payload to 'D'", kMagic + Record('D', "x")},
        {"a column without its table", kMagic + Column(10, 0, 0, 0, "c") + end1},
        {"an unknown record", table + Record('X', "") + Record('E', Little(0, 4))},
        {"a count that differs", table + Column(10, 0, 0, 0, "c") + Record('E', Little(2, 4))},
        {"a short column", table + Record('C', "1234567890") + end1},
        {"a required flag of 2", table + Column(10, 0, 0, 2, "c") + end1},
        {"a zero byte in a name", table + Column(10, 0, 0, 0, std::string("a\0b", 3)) + end1},
        {"a name too long", table + Column(10, 0, 0, 0, std::string(qdb::jetreader::kMaxNameBytes + 1, 'n')) + end1},
        {"a table without a name", kMagic + Record('T', "") + Record('E', Little(0, 4))},
        {"a length beyond the answer", kMagic + "D\xFF\xFF\xFF\xFF"},
        {"more columns than allowed", tooMany},
        {"more tables than allowed", tooManyTables},
        {"a system flag of 2", kMagic + TableName(2, "t") + end1},
        {"a listed table without a name", kMagic + TableName(0, "") + end1},
        {"a column in the list of tables", kMagic + TableName(0, "t") + Column(10, 0, 0, 0, "c") + end1},
        {"a table name in a table", table + TableName(0, "t") + end1},
        {"a list count that differs", kMagic + TableName(0, "t") + Record('E', Little(2, 4))},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecodeAnswer(c.bytes).kind, Answer::Kind::invalid) << c.what;
}

// Stored properties built by hand: a names block and a values block, each
// part's length given so that the blob is sound unless a case says otherwise.
struct PropertyBlobParts {
    // The block counts itself: 6 bytes of length and type, 2 + 4 for "Name" and 2 + 8 for
    // "Required", 22 in all.
    uint32_t namesBlock = 6 + 2 + 4 + 2 + 8;
    uint32_t secondNameLength = 8;
    // 31 bytes: 6 of block header, 6 of owner, a first entry of 9 and a second of 10.
    uint32_t valuesBlock = 6 + 6 + 9 + 10;
    // The owner's length includes its own four bytes and the two of an empty name, so 6 is the
    // value without a name.
    uint32_t ownerLength = 6;
    // Eight bytes of entry header and one of value. The entry's length and the value's size below
    // must agree for the blob to be sound.
    uint32_t firstEntry = 9;
    uint32_t firstValueSize = 1;
};

// The signature is read as exactly four bytes, so a literal of three letters supplies its
// terminating zero as the fourth.
std::string HandMadeBlob(const char *signature, const PropertyBlobParts &parts)
{
    // The parts change the stated lengths, not the bytes that follow them. A changed part
    // therefore makes a length that contradicts the contents, while the blob keeps its 4 + 22 + 31
    // = 57 bytes.
    return std::string(signature, 4) + Little(parts.namesBlock, 4) + Little(0x80, 2) + Little(4, 2) + "Name" +
           Little(parts.secondNameLength, 2) + "Required" + Little(parts.valuesBlock, 4) + Little(0, 2) +
           Little(parts.ownerLength, 4) + Little(0, 2) + Little(parts.firstEntry, 2) + Little(0, 1) + Little(1, 1) +
           Little(1, 2) + Little(parts.firstValueSize, 2) + Little(1, 1) + Little(10, 2) + Little(0, 1) +
           Little(10, 1) + Little(0, 2) + Little(2, 2) + "T1";
}

struct PropertyBlobCase {
    const char *name;
    std::string blob;
    bool sound;
};

// GoogleTest finds this by the argument's type and prints the case's name in messages instead of
// the object's raw bytes.
void PrintTo(const PropertyBlobCase &blobCase, std::ostream *os) { *os << blobCase.name; }

// Takes a pointer to a member, so a case names the one length it changes and the others keep their
// sound defaults.
PropertyBlobParts With(uint32_t PropertyBlobParts::*part, uint32_t value)
{
    PropertyBlobParts parts;
    parts.*part = value;
    return parts;
}

class PropertyBlob : public ::testing::TestWithParam<PropertyBlobCase> {};

// libmdb would read past the blob on every unsound case.
TEST_P(PropertyBlob, IsSoundOnlyWhenEveryPartLiesInside)
{
    const std::string &blob = GetParam().blob;
    EXPECT_EQ(PropertyBlobIsSound(reinterpret_cast<const unsigned char *>(blob.data()), blob.size()), GetParam().sound);
}

// The cut cases shorten this blob: 4 + 3 bytes leave the signature and three of the four bytes of
// the first block's length, and size() - 1 loses the last byte of "T1".
const std::string kSoundBlob = HandMadeBlob("KKD", PropertyBlobParts());

// The wrong lengths miss by little or by much: a name of 9 runs one byte past its block, a value
// of 2 makes 8 + 2 = 10 in an entry of 9, an owner of 40 exceeds the 25 bytes left after the block
// header, and an entry of 30 exceeds the 19 left after the owner.
INSTANTIATE_TEST_SUITE_P(
    Cases, PropertyBlob,
    ::testing::Values(
        PropertyBlobCase{"Jet3", kSoundBlob, true}, PropertyBlobCase{"Jet4", HandMadeBlob("MR2", {}), true},
        PropertyBlobCase{"SignatureOnly", std::string("KKD", 4), true},
        // Another signature: libmdb rejects it without reading on.
        PropertyBlobCase{"OtherSignature", HandMadeBlob("XYZ", With(&PropertyBlobParts::namesBlock, 0x7FFFD1)), true},
        // The shared fixture's damage: the names block claims 8 MB.
        PropertyBlobCase{"BlockPastTheEnd", HandMadeBlob("KKD", With(&PropertyBlobParts::namesBlock, 0x7FFFD1)), false},
        PropertyBlobCase{"BlockShorterThanItsHeader", HandMadeBlob("KKD", With(&PropertyBlobParts::namesBlock, 0)),
                         false},
        PropertyBlobCase{"CutInsideABlockHeader", kSoundBlob.substr(0, 4 + 3), false},
        PropertyBlobCase{"CutInsideABlock", kSoundBlob.substr(0, kSoundBlob.size() - 1), false},
        PropertyBlobCase{"NamePastItsBlock", HandMadeBlob("KKD", With(&PropertyBlobParts::secondNameLength, 9)), false},
        PropertyBlobCase{"OwnerPastItsBlock", HandMadeBlob("KKD", With(&PropertyBlobParts::ownerLength, 40)), false},
        PropertyBlobCase{"EntryPastItsBlock", HandMadeBlob("KKD", With(&PropertyBlobParts::firstEntry, 30)), false},
        PropertyBlobCase{"EntryShorterThanItsHeader", HandMadeBlob("KKD", With(&PropertyBlobParts::firstEntry, 2)),
                         false},
        PropertyBlobCase{"ValuePastItsEntry", HandMadeBlob("KKD", With(&PropertyBlobParts::firstValueSize, 2)), false}),
    [](const ::testing::TestParamInfo<PropertyBlobCase> &info) { return std::string(info.param.name); });

// Runs the program on `file`; its exit status (-1 when it did not exit), and
// its answer in `answer`.
int RunReaderProgram(const std::string &request, const std::string &file, const qdbtest::TempDir &folder,
                     std::string &answer)
{
    const std::string answerFile = folder.file("answer");
    // The redirections rebuild what the library would set up: the database on descriptor 3 and the
    // answer on 4. The paths are quoted, but the request is not, so that "table TABLE3" reaches
    // the program as two arguments. Opening the answer file with > empties it, so an earlier
    // answer cannot be read again.
    const std::string command = std::string("'") + QDB_JET_READER_PROGRAM + "' " + request + " 3<'" + file + "' 4>'" +
                                answerFile + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(answerFile, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    answer = bytes.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program itself, started by the shell instead of the library: it ends
// normally (also under the sanitizers) and says what the DAO tests read.
class ReaderProgram : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        QDB_REQUIRE_JET_FIXTURES();
        // The parameter names the fixture file; the program gets a copy of it in this test's own
        // folder.
        m_file = qdbtest::CopyJetFixture(GetParam(), m_folder);
    }

    int Run(const std::string &request, std::string &answer)
    {
        return RunReaderProgram(request, m_file, m_folder, answer);
    }

    qdbtest::TempDir m_folder;
    std::string m_file;
};

TEST_P(ReaderProgram, AnswersEachRequestAndEndsNormally)
{
    std::string answer;
    EXPECT_EQ(Run("database", answer), 0);
    EXPECT_EQ(DecodeAnswer(answer).kind, Answer::Kind::database);

    // The table is asked for in capitals, and the answer gives the name as the file stores it,
    // "Table3".
    EXPECT_EQ(Run("table TABLE3", answer), 0);
    const Answer table = DecodeAnswer(answer);
    ASSERT_EQ(table.kind, Answer::Kind::table);
    EXPECT_EQ(table.tableName, "Table3");
    ASSERT_EQ(table.columns.size(), 2u);
    EXPECT_EQ(table.columns[0].name, "a");
    EXPECT_EQ(table.columns[1].name, "b");

    // A missing table is a regular answer: the program exits with 0 and says that it failed. An
    // unknown request, at the end of this test, exits with 2 and writes nothing.
    EXPECT_EQ(Run("table NoSuchTable", answer), 0);
    EXPECT_EQ(DecodeAnswer(answer).kind, Answer::Kind::failed);

    EXPECT_EQ(Run("tables", answer), 0);
    const Answer tables = DecodeAnswer(answer);
    ASSERT_EQ(tables.kind, Answer::Kind::tables);
    std::vector<std::string> names;
    // The list may hold system tables too, marked by their flag; leaving them out gives the user's
    // tables, whose order is checked as well.
    for (const qdb::jetreader::TableName &listed : tables.tables)
        if (!listed.system)
            names.push_back(listed.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Table1", "Table2", "Table3", "Table4"}));
    EXPECT_EQ(Run("nonsense", answer), 2);
    EXPECT_EQ(answer, "");
}

// A catalog entry whose stored properties run past their blob: libmdb read
// past it and crashed, or, as the memory there happened to lie, answered the
// table. The program now refuses every time; a few runs, as the layout of
// its memory differs from run to run.
TEST(DamagedReaderProgram, RefusesATableOfACatalogWithDamagedPropertiesEveryTime)
{
    QDB_REQUIRE_JET_FIXTURES();
    qdbtest::TempDir folder;
    const std::string file = qdbtest::DamagedJetFixture(
        "jet3-types.mdb", folder, 0, QDB_SOURCE_DIR "/tests/host/damaged/jet3-catalog-properties.patch");
    std::string answer;
    for (const char *request : {"table Table1", "tables", "table Table1", "tables", "table Table1", "table Table1"}) {
        // Exit status 0 matters as much as the answer: it shows that the program refused and ended
        // normally instead of crashing.
        EXPECT_EQ(RunReaderProgram(request, file, folder, answer), 0) << request;
        EXPECT_EQ(DecodeAnswer(answer).kind, Answer::Kind::failed) << request;
    }
}

// One set of expectations serves all three files, so each must hold the same four user tables and
// the same columns in Table3.
INSTANTIATE_TEST_SUITE_P(JetFiles, ReaderProgram,
                         ::testing::Values("jet3-types.mdb", "jet4-types.mdb", "ace-types.accdb"),
                         qdbtest::JetFixtureCaseName);

} // namespace
