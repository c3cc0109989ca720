// The README's session with the tool, run from the file's own text in an
// empty folder: each "$ " line is a command (qdb or sqlite3, words split at
// blanks, "..." keeping blanks), and the lines under it are what it prints on
// standard output and error.
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "tools/tool_process.h"

namespace {

struct Command {
    std::vector<std::string> words;
    std::string expected;
};

std::vector<std::string> Words(const std::string &line)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

std::vector<Command> Session(const std::string &readme)
{
    const size_t marker = readme.find("<!-- tool session -->\n```console\n");
    if (marker == std::string::npos)
        return {};
    const size_t start = readme.find('\n', readme.find("```console", marker)) + 1;
    const size_t end = readme.find("\n```", start);
    std::vector<Command> commands;
    for (const std::string &line : qdbtest::Lines(readme.substr(start, end - start))) {
        if (line.rfind("$ ", 0) == 0)
            commands.push_back({Words(line.substr(2)), ""});
        else if (!commands.empty())
            commands.back().expected += line + "\n";
    }
    return commands;
}

TEST(ToolReadme, TheSessionPrintsWhatTheReadmeShows)
{
    const std::vector<Command> commands = Session(qdbtest::FileBytes(QDB_SOURCE_DIR "/README.md"));
    ASSERT_GE(commands.size(), 3u) << "README.md has no <!-- tool session --> console block";
    qdbtest::TempDir folder;
    for (const Command &command : commands) {
        ASSERT_FALSE(command.words.empty());
        const std::string &program = command.words[0];
        ASSERT_TRUE(program == "qdb" || program == "sqlite3") << program;
        const std::vector<std::string> arguments(command.words.begin() + 1, command.words.end());
        const auto run =
            qdbtest::RunProcess(program == "qdb" ? QDB_TOOL_PROGRAM : "sqlite3", arguments, {}, "", folder.path());
        EXPECT_EQ(run.out + run.err, command.expected) << program << " " << arguments[0];
    }
}

} // namespace
