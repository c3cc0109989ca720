// `qdb sql FILE "SELECT ..." --format csv` on 1,000,000 rows beside the sqlite3
// shell's `sqlite3 -csv -header` writing the same bytes (compared once before
// timing), each run as a process with its output going to /dev/null: the
// whole program, start-up included, as a user would time it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_support.h"

extern char **environ;

namespace {

const char kQuery[] = "SELECT * FROM parts";

const std::string &DatabasePath()
{
    static const qdbbench::TempFolder folder;
    static const std::string path = [] {
        std::string file = folder.file("parts.db");
        qdbbench::BuildDatabase(
            file, "CREATE TABLE parts(id INTEGER PRIMARY KEY, name TEXT, weight REAL, qty INTEGER, note TEXT);"
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
                  "INSERT INTO parts SELECT i, 'part ' || i, i / 7.0, i % 977, "
                  "CASE WHEN i % 10 = 0 THEN NULL WHEN i % 3 = 0 THEN 'a, \"quoted\" note' "
                  "ELSE '\xED\x95\x9C\xEA\xB8\x80 ' || i END FROM n;");
        return file;
    }();
    return path;
}

// Runs the program to its end, its standard output written to the file at
// output; false when it cannot be started or does not exit with 0.
bool RunWritingTo(std::vector<std::string> argv, const std::string &output = "/dev/null")
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char *> pointers;
    for (std::string &word : argv)
        pointers.push_back(&word[0]);
    pointers.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string FileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::vector<std::string> &ToolCommand()
{
    static const std::vector<std::string> argv{QDB_BENCH_TOOL, "sql", DatabasePath(), kQuery, "--format", "csv"};
    return argv;
}

const std::vector<std::string> &ShellCommand()
{
    static const std::vector<std::string> argv{"sqlite3", "-batch",  "-init",        "/dev/null",
                                               "-csv",    "-header", DatabasePath(), kQuery};
    return argv;
}

// The two programs are timed on the same work only if they write the same
// bytes: checked once, on the whole output, before either is timed.
bool SameOutput()
{
    static const bool same = [] {
        const qdbbench::TempFolder folder;
        const std::string tool = folder.file("tool.csv"), shell = folder.file("shell.csv");
        return RunWritingTo(ToolCommand(), tool) && RunWritingTo(ShellCommand(), shell) &&
               FileBytes(tool) == FileBytes(shell);
    }();
    return same;
}

void Run(benchmark::State &state, const std::vector<std::string> &argv)
{
    if (!SameOutput()) {
        state.SkipWithError("qdb sql and the sqlite3 shell do not write the same CSV");
        return;
    }
    for (auto _ : state) {
        if (!RunWritingTo(argv)) {
            state.SkipWithError(("cannot run " + argv[0]).c_str());
            return;
        }
    }
    state.counters["rows/s"] = benchmark::Counter(1000000.0 * state.iterations(), benchmark::Counter::kIsRate);
}

void ToolSqlCsv_qdb(benchmark::State &state) { Run(state, ToolCommand()); }

void ToolSqlCsv_raw(benchmark::State &state) { Run(state, ShellCommand()); }

BENCHMARK(ToolSqlCsv_qdb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(ToolSqlCsv_raw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
