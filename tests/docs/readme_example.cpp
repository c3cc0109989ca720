// Builds and runs one example of README.md, read from the file itself, and
// compares what it prints with the text block under it; or (--check) checks
// that every example of the file is well formed.
//
// The convention, in README.md:
//
//   <!-- example: NAME -->            or  <!-- example: NAME, needs: odbc jet -->
//   ```cpp
//   ...a complete program...
//   ```
//   (prose)
//   ```text
//   ...what it prints on standard output...
//   ```
//
// Every cpp block is an example: the marker line stands right above it, and
// the next fenced block after it is its text block. "odbc" needs the SQLite
// ODBC driver, "jet" the Jet fixture jet4-types.mdb, which the example finds
// as parts.mdb in its folder. An example runs in an empty folder of its own,
// with private ODBC ini files: ODBCSYSINI names a folder whose odbcinst.ini
// registers the SQLite ODBC driver as "SQLite3", and ODBCINI a user file.
//
//   readme_example --readme FILE (--name NAME | --check) --work DIR --compiler CXX
//                  [--flag F]... [--include DIR]... --library LIB --fixtures DIR --odbc-driver LIB
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace fs = std::filesystem;

namespace {

struct Example {
    std::string name;
    std::vector<std::string> needs;
    int line = 0; // of the marker
    std::string code;
    std::string expected;
};

struct Options {
    std::string readme, name, work, compiler, library, fixtures, odbcDriver;
    std::vector<std::string> flags, includes;
    bool check = false;
};

// Reads the examples of the file; false, with every problem in errors, when one is malformed.
bool ReadExamples(const std::string &path, std::vector<Example> &examples, std::vector<std::string> &errors)
{
    std::ifstream in(path);
    if (!in) {
        errors.push_back(path + ": cannot be read");
        return false;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);

    const std::regex marker(R"(<!-- example: ([a-z0-9-]+)(, needs: ([a-z ]+))? -->)");
    auto where = [&path](size_t index) { return path + ":" + std::to_string(index + 1) + ": "; };
    auto isFence = [](const std::string &line) { return line.compare(0, 3, "```") == 0; };
    // The body of the fenced block opening at index; index moves to its closing fence.
    auto readBlock = [&](size_t &index, std::string &body) {
        for (++index; index < lines.size() && lines[index] != "```"; ++index)
            body += lines[index] + "\n";
        if (index == lines.size())
            errors.push_back(where(index - 1) + "a fenced block is not closed");
    };

    // The example still waiting for its text block, by index.
    const size_t none = static_cast<size_t>(-1);
    size_t pending = none;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch match;
        if (std::regex_match(lines[i], match, marker)) {
            if (i + 1 >= lines.size() || lines[i + 1] != "```cpp") {
                errors.push_back(where(i) + "an example marker not followed by a ```cpp block");
                continue;
            }
            Example example;
            example.name = match[1];
            example.line = static_cast<int>(i + 1);
            std::istringstream needs(match[3].str());
            for (std::string need; needs >> need;)
                example.needs.push_back(need);
            for (const Example &other : examples)
                if (other.name == example.name)
                    errors.push_back(where(i) + "a second example named " + example.name);
            if (pending != none)
                errors.push_back(where(i) + "example " + examples[pending].name + " has no ```text block");
            ++i;
            readBlock(i, example.code);
            pending = examples.size();
            examples.push_back(example);
            continue;
        }
        if (!isFence(lines[i]))
            continue;
        const std::string info = lines[i].substr(3);
        if (info == "cpp") {
            errors.push_back(where(i) + "a ```cpp block without an example marker right above it");
        } else if (info == "text" && pending != none) {
            readBlock(i, examples[pending].expected);
            pending = none;
            continue;
        } else if (pending != none) {
            errors.push_back(where(i) + "example " + examples[pending].name + " is followed by a ```" + info +
                             " block, not its ```text block");
            pending = none;
        }
        std::string skipped;
        readBlock(i, skipped);
    }
    if (pending != none)
        errors.push_back(path + ": example " + examples[pending].name + " has no ```text block");
    return errors.empty();
}

// Runs argv with standard output and error into the files; its exit status, or -1.
int Run(const std::vector<std::string> &argv, const std::string &out, const std::string &err)
{
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// A missing component skips the example, unless CI asks for everything.
int Missing(const Example &example, const std::string &what)
{
    const char *required = std::getenv("QDB_REQUIRE_SERVERS");
    if (required && std::string(required) == "1") {
        std::cerr << "example " << example.name << " needs " << what << ", which is missing\n";
        return 1;
    }
    std::cout << "Skipped: example " << example.name << " needs " << what << "\n";
    return 0;
}

int BuildAndRun(const Example &example, const Options &options)
{
    const fs::path fixture = fs::path(options.fixtures) / "jet" / "jet4-types.mdb";
    for (const std::string &need : example.needs) {
        if (need == "odbc" && !fs::exists(options.odbcDriver))
            return Missing(example, "the SQLite ODBC driver " + options.odbcDriver + " (Debian package libsqliteodbc)");
        if (need == "jet" && !fs::exists(fixture))
            return Missing(example, "the Jet fixture " + fixture.string());
        if (need != "odbc" && need != "jet") {
            std::cerr << "example " << example.name << " needs " << need << ", which no example can have\n";
            return 1;
        }
    }

    const fs::path work = fs::absolute(options.work);
    fs::remove_all(work);
    const fs::path run = work / "run"; // the example's own folder: nothing else is in it
    fs::create_directories(run);
    fs::create_directories(work / "odbc");
    WriteFile(work / "odbc" / "odbcinst.ini", "[SQLite3]\nDriver=" + options.odbcDriver + "\n");
    WriteFile(work / "odbc" / "odbc.ini", ""); // system data sources are written only into an existing file
    WriteFile(work / "odbc" / "user-odbc.ini", "");
    setenv("ODBCSYSINI", (work / "odbc").c_str(), 1);
    setenv("ODBCINI", (work / "odbc" / "user-odbc.ini").c_str(), 1);
    if (std::find(example.needs.begin(), example.needs.end(), "jet") != example.needs.end())
        fs::copy_file(fixture, run / "parts.mdb");

    const fs::path source = work / (example.name + ".cpp");
    const fs::path program = work / "program";
    // Compiler messages name the lines of the README itself.
    WriteFile(source, "#line " + std::to_string(example.line + 2) + " \"" + options.readme + "\"\n" + example.code);
    std::vector<std::string> compile = {options.compiler, "-std=c++17", "-Werror"};
    compile.insert(compile.end(), options.flags.begin(), options.flags.end());
    for (const std::string &dir : options.includes)
        compile.push_back("-I" + dir);
    const std::string libraryDir = fs::path(options.library).parent_path().string();
    compile.insert(compile.end(),
                   {source.string(), "-o", program.string(), "-L" + libraryDir, "-lqdb", "-Wl,-rpath," + libraryDir});
    const std::string built = (work / "build.txt").string();
    if (Run(compile, built, built) != 0) {
        std::cerr << options.readme << ":" << example.line << ": example " << example.name << " does not build:\n"
                  << ReadFile(built);
        return 1;
    }

    if (chdir(run.c_str()) != 0) {
        std::perror(run.c_str());
        return 1;
    }
    const fs::path out = work / "stdout.txt", err = work / "stderr.txt";
    const int status = Run({program.string()}, out.string(), err.string());
    const std::string printed = ReadFile(out);
    if (status != 0 || printed != example.expected) {
        std::cerr << options.readme << ":" << example.line << ": example " << example.name << " exited with " << status
                  << "\n--- expected (the text block under it)\n"
                  << example.expected << "--- printed\n"
                  << printed << "--- standard error\n"
                  << ReadFile(err);
        return 1;
    }
    std::cout << "example " << example.name << " printed what README.md shows\n";
    return 0;
}

bool ParseOptions(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--check") {
            options.check = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const std::string value = argv[++i];
        const std::pair<const char *, std::string *> single[] = {
            {"--readme", &options.readme},         {"--name", &options.name},       {"--work", &options.work},
            {"--compiler", &options.compiler},     {"--library", &options.library}, {"--fixtures", &options.fixtures},
            {"--odbc-driver", &options.odbcDriver}};
        const std::pair<const char *, std::vector<std::string> *> repeated[] = {{"--flag", &options.flags},
                                                                                {"--include", &options.includes}};
        bool known = false;
        for (const auto &[name, target] : single) {
            if (option == name) {
                *target = value;
                known = true;
            }
        }
        for (const auto &[name, target] : repeated) {
            if (option == name) {
                target->push_back(value);
                known = true;
            }
        }
        if (!known)
            return false;
    }
    return !options.readme.empty() && (options.check || !options.name.empty());
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::cerr << "usage: readme_example --readme FILE (--name NAME | --check) --work DIR --compiler CXX "
                     "[--flag F]... [--include DIR]... --library LIB --fixtures DIR --odbc-driver LIB\n";
        return 2;
    }
    std::vector<Example> examples;
    std::vector<std::string> errors;
    if (!ReadExamples(options.readme, examples, errors)) {
        for (const std::string &error : errors)
            std::cerr << error << "\n";
        return 1;
    }
    if (options.check) {
        if (examples.empty()) {
            std::cerr << options.readme << ": no example\n";
            return 1;
        }
        std::cout << examples.size() << " examples, each with the text it prints\n";
        return 0;
    }
    for (const Example &example : examples)
        if (example.name == options.name)
            return BuildAndRun(example, options);
    std::cerr << options.readme << ": no example named " << options.name
              << " (the build tree learns the names when it is configured again)\n";
    return 1;
}
