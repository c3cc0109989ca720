// What every subcommand shares: --help, --version, the exit status and the
// one line of wrong usage, and the manual page that covers them all.
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include <qdb/qdb.h>

#include "support/test_support.h"
#include "tools/tool_process.h"

namespace {

using qdbtest::RunQdb;

// Each entry holds the words that reach one subcommand, so nested ones such as dsn add take two.
// The help test and the manual test both walk this list, so a new subcommand has to be added here
// to be covered by them.
const std::vector<std::vector<std::string>> kCommands = {
    {"info"}, {"sql"}, {"export"}, {"import"},      {"merge"},      {"compact"},
    {"grid"}, {"jet"}, {"dsn"},    {"dsn", "list"}, {"dsn", "add"}, {"dsn", "test"},
};

std::string Joined(const std::vector<std::string> &words)
{
    std::string text;
    // The space goes in only once text holds something: dsn and add give "dsn add", and an empty
    // list gives an empty string.
    for (const std::string &word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

TEST(ToolCommandLine, VersionIsTheLoadedLibrarys)
{
    const auto run = RunQdb({"--version"});
    EXPECT_EQ(run.status, 0);
    // The expected version is asked of the library this test runs with, so a version change needs
    // no edit here.
    EXPECT_EQ(run.out, std::string("qdb ") + qdbVersion() + "\n");
    EXPECT_EQ(run.err, "");
}

TEST(ToolCommandLine, EverySubcommandHasItsHelpWithTheCodePage)
{
    for (const auto &command : kCommands) {
        SCOPED_TRACE(Joined(command));
        std::vector<std::string> arguments = command;
        arguments.push_back("--help");
        const auto run = RunQdb(arguments);
        EXPECT_EQ(run.status, 0);
        // The usage line has to carry the whole path, for example "Usage: qdb dsn add [OPTIONS]",
        // not just the last word.
        EXPECT_NE(run.out.find("Usage: qdb " + Joined(command) + " [OPTIONS]"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("--codepage CODEPAGE"), std::string::npos);
        EXPECT_EQ(run.err, "");
    }
    const auto top = RunQdb({"--help"});
    EXPECT_EQ(top.status, 0);
    for (const auto &command : kCommands) {
        // Two-word entries sit below dsn, so the top help is not expected to list them.
        if (command.size() == 1) {
            EXPECT_NE(top.out.find("  " + command[0]), std::string::npos) << command[0];
        }
    }
}

// Wrong usage: exit status 2, one line on standard error that names the
// fault, nothing on standard output, and no work done (no file made).
TEST(ToolCommandLine, WrongUsageIsStatusTwoInOneLineAndDoesNoWork)
{
    qdbtest::TempDir dir;
    // Only a path: nothing here creates the file, so its presence after a run would mean that the
    // tool did work before it rejected the arguments.
    const std::string file = dir.file("never.qdb");
    // The text in said is a fragment that the error line must contain. It pins down which fault
    // was found without fixing the full wording.
    const struct {
        std::vector<std::string> arguments;
        const char *said;
    } cases[] = {
        {{}, "subcommand is required"},
        {{"nosuch"}, "nosuch"},
        {{"sql", file}, "sql is required"},
        {{"sql", file, "SELECT 1", "extra"}, "extra"},
        {{"sql", file, "SELECT 1", "--format", "xml"}, "xml"},
        {{"sql", file, "SELECT 1", "--codepage", "12"}, "code page 12"},
        {{"sql", file, "SELECT 1", "--codepage", "949x"}, "code page 949x"},
        {{"info", file, "--nosuch"}, "--nosuch"},
        {{"export", file}, "target is required"},
        {{"merge", file, "--into-other"}, "other is required"},
        {{"grid", file}, "table is required"},
        {{"dsn"}, "subcommand is required"},
        {{"dsn", "add", "Parts"}, "one of --driver, --mysql and --access"},
        {{"dsn", "add", "Parts", "--driver", "SQLite3"}, "--server"},
        {{"dsn", "add", "Parts", "--mysql", "--server", "h"}, "--database and --user"},
        {{"dsn", "add", "Parts", "--access", file, "--driver", "SQLite3"}, "one of --driver"},
        {{"dsn", "add", "Parts", "--driver", "SQLite3", "--server", "h", "--create"}, "--create goes with --access"},
        // There is no way to give a password on the command line.
        {{"dsn", "test", "Parts", "--password", "secret"}, "--password"},
        {{"dsn", "test", "Parts", "--timeout", "-1"}, "--timeout"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Joined(c.arguments));
        const auto run = RunQdb(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // A failure here ends the whole test and leaves the later cases unrun, while a failed
        // EXPECT lets them go on.
        ASSERT_EQ(qdbtest::Lines(run.err).size(), 1u) << run.err;
        // Searching backwards from position 0 can match only at the start, so the line has to
        // begin with qdb.
        EXPECT_EQ(run.err.rfind("qdb", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        // This matters for the --password case: the message must name the option without repeating
        // the value typed after it.
        EXPECT_EQ(run.err.find("secret"), std::string::npos) << run.err;
        EXPECT_FALSE(qdbtest::FileExists(file));
    }
}

// The manual page names every subcommand and every option that --help shows.
TEST(ToolManual, CoversEverySubcommandAndOption)
{
    const std::string manual = qdbtest::FileBytes(QDB_TOOL_MANUAL);
    ASSERT_NE(manual, "<missing>");
    // troff writes a hyphen of an option as \-.
    const auto inManual = [&](const std::string &text) {
        // Hyphens are escaped before the search, so --codepage is looked up as \-\-codepage, while
        // EXIT STATUS is looked up unchanged.
        return manual.find(std::regex_replace(text, std::regex("-"), "\\-")) != std::string::npos;
    };
    std::set<std::string> options;
    for (const auto &command : kCommands) {
        std::vector<std::string> arguments = command;
        arguments.push_back("--help");
        const std::string help = RunQdb(arguments).out;
        EXPECT_TRUE(inManual(".SS \"" + Joined(command))) << Joined(command);
        // Matches two spaces, an optional short form with its comma, then the long name as group
        // 2. A line starting with "  --codepage CODEPAGE" yields --codepage; one starting with "
        // -h,--help" yields --help, which the condition below leaves out.
        static const std::regex option(R"(^  (-[a-z],)?(--[a-z][a-z-]*))");
        for (const std::string &line : qdbtest::Lines(help)) {
            std::smatch match;
            if (std::regex_search(line, match, option) && match[2] != "--help") {
                EXPECT_TRUE(inManual(match[2].str())) << Joined(command) << ": " << match[2];
            }
        }
    }
    // The loop cannot reach these: --version belongs to the top command, whose help is not read
    // here, and the other two are not options.
    EXPECT_TRUE(inManual("--version"));
    EXPECT_TRUE(inManual("QDB_PASSWORD"));
    EXPECT_TRUE(inManual("EXIT STATUS"));
}

} // namespace
