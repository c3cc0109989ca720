/*
 * Runs the writer program as a child process joined by two pipes, then inspects the databases it
 * leaves through SQLite itself. WriterProcess starts the child, and ReadLine yields its progress
 * lines for ParseMark to decode. Go releases a paced child, while Kill and Wait end it. Digest and
 * Integrity open the files read-write, because SQLite must be able to roll back a leftover journal
 * before reading. Compare digests only once the writer is between steps or has ended.
 */
#include "harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>
#include <sqlite3.h>

extern char **environ;

namespace durability {

namespace {

// FNV-1a over everything the digest reads.
class Hash {
public:
    // A length of 0 leaves the value unchanged and never touches data, which may then be null, as
    // HashQuery passes it for NULLs and empty blobs.
    void Add(const void *data, size_t length)
    {
        const auto *bytes = static_cast<const unsigned char *>(data);
        for (size_t i = 0; i < length; ++i)
            m_value = (m_value ^ bytes[i]) * 1099511628211ull;
    }
    // The terminating zero is hashed too, so "ab" then "c" differs from "a" then "bc".
    void Add(const std::string &text) { Add(text.data(), text.size() + 1); }
    std::string Text() const { return std::to_string(m_value); }

private:
    unsigned long long m_value = 14695981039346656037ull;
};

// Adds every value of every row of a query to the hash; false when the
// engine refuses it.
bool HashQuery(sqlite3 *db, const std::string &sql, Hash &hash)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            // The type must be read before the blob call, which may convert the value. Hashing it
            // keeps the integer 1 apart from the text '1', whose bytes are the same.
            const int type = sqlite3_column_type(stmt, i);
            hash.Add(&type, sizeof type);
            const void *bytes = sqlite3_column_blob(stmt, i);
            hash.Add(bytes, static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
        }
    }
    sqlite3_finalize(stmt);
    // Any other code means the rows stopped early, for instance at a damaged page.
    return rc == SQLITE_DONE;
}

std::vector<std::string> TableNames(sqlite3 *db)
{
    std::vector<std::string> names;
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        names.push_back(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return names;
}

// Makes a name usable as an SQL identifier by doubling inner quotes: a"b becomes "a""b".
std::string Quoted(const std::string &name)
{
    std::string quoted = "\"";
    for (char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

} // namespace

WriterProcess::WriterProcess(const std::vector<std::string> &arguments, const std::vector<std::string> &environment)
{
    // The child writes its marks to output and reads its go-ahead bytes from input; in each pair
    // [0] is the read end and [1] the write end.
    int output[2], input[2];
    if (pipe(output) != 0 || pipe(input) != 0) {
        ADD_FAILURE() << "no pipes";
        return;
    }
    // The settings given replace those of the same name.
    std::vector<std::string> settings = environment;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string setting = *entry;
        // The '=' stays in the name, so that a given PATHS=b does not replace an inherited PATH=a.
        const std::string name = setting.substr(0, setting.find('=') + 1);
        bool replaced = false;
        for (const std::string &given : environment)
            replaced = replaced || given.compare(0, name.size(), name) == 0;
        if (!replaced)
            settings.push_back(setting);
    }
    std::vector<char *> argv{const_cast<char *>(QDB_DURABILITY_WRITER)};
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    // Pointers are taken only now that settings has stopped growing, as a reallocation would move
    // the strings.
    std::vector<char *> envp;
    for (std::string &setting : settings)
        envp.push_back(setting.data());
    envp.push_back(nullptr);

    m_pid = fork();
    if (m_pid == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        // The library's message boxes (the failures under a full disk) go to
        // standard error; the tests read the files, not the boxes.
        if (std::getenv("QDB_DURABILITY_VERBOSE") == nullptr) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
        }
        // A write end of input left open here would keep the child from ever seeing the end of its
        // standard input.
        for (int fd : {output[0], output[1], input[0], input[1]})
            close(fd);
        execve(argv[0], argv.data(), envp.data());
        // _exit skips the exit handlers and stdio buffers copied from the test program; RunWriter
        // sees 127 as failure.
        _exit(127);
    }
    // While the parent held this write end, ReadLine would never see the end of the output.
    close(output[1]);
    close(input[0]);
    m_output = output[0];
    m_input = input[1];
}

// Kills before waiting, so that a test that leaves early does not hang on a paced writer.
WriterProcess::~WriterProcess()
{
    if (m_pid > 0 && !m_bWaited) {
        Kill();
        Wait();
    }
    if (m_output >= 0)
        close(m_output);
    if (m_input >= 0)
        close(m_input);
}

// One read may bring several lines or part of one: after "R\nB 1\nE" the first two calls return
// "R" and "B 1", and the third reads on.
std::string WriterProcess::ReadLine()
{
    for (;;) {
        const size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return line;
        }
        char buffer[256];
        const ssize_t n = read(m_output, buffer, sizeof buffer);
        // An unfinished line of a killed writer is not returned.
        if (n <= 0)
            return std::string();
        m_pending.append(buffer, static_cast<size_t>(n));
    }
}

void WriterProcess::Go()
{
    const char byte = 0;
    EXPECT_EQ(1, write(m_input, &byte, 1));
}

void WriterProcess::Kill()
{
    // The check matters: kill with a pid of -1 signals every process it may.
    if (m_pid > 0)
        kill(m_pid, SIGKILL);
}

// The status is kept because a child can be reaped only once; later calls return the same value.
int WriterProcess::Wait()
{
    if (!m_bWaited && m_pid > 0) {
        waitpid(m_pid, &m_status, 0);
        m_bWaited = true;
    }
    return m_status;
}

bool RunWriter(const std::vector<std::string> &arguments, const std::vector<std::string> &environment)
{
    WriterProcess writer(arguments, environment);
    // Draining the output keeps the writer from blocking on a full pipe. The arguments must not
    // ask for "paced", since nothing here calls Go.
    while (!writer.ReadLine().empty()) {}
    const int status = writer.Wait();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Mark ParseMark(const std::string &line)
{
    Mark mark;
    int ok = 0;
    if (line == "R")
        mark.kind = 'R';
    else if (std::sscanf(line.c_str(), "B %d", &mark.step) == 1)
        mark.kind = 'B';
    // Both numbers are required: "E 3 1" gives step 3 with ok true, while "E 3" leaves kind at 0.
    if (std::sscanf(line.c_str(), "E %d %d", &mark.step, &ok) == 2) {
        mark.kind = 'E';
        mark.ok = ok == 1;
    }
    return mark;
}

std::string Digest(const std::string &path)
{
    if (access(path.c_str(), F_OK) != 0)
        return "<missing>";
    sqlite3 *db = nullptr;
    Hash hash;
    bool read = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                HashQuery(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name", hash) &&
                HashQuery(db, "PRAGMA page_count", hash) && HashQuery(db, "PRAGMA freelist_count", hash);
    for (const std::string &table : TableNames(db)) {
        hash.Add(table);
        // The row id is named because * leaves out an implicit one; ordering by it makes the
        // digest repeatable.
        read = read && HashQuery(db, "SELECT rowid, * FROM " + Quoted(table) + " ORDER BY rowid", hash);
    }
    // Copied before the close, which frees the handle's message.
    const std::string message = sqlite3_errmsg(db);
    sqlite3_close(db);
    return read ? hash.Text() : "<unreadable: " + message + ">";
}

std::string Digest(const Operation &operation, const std::string &folder)
{
    std::string digest;
    for (const std::string &subject : operation.subjects)
        digest += subject + ":" + Digest(folder + "/" + subject) + " ";
    return digest;
}

// Only the first row is read: a sound file gives the single row "ok", a damaged one its first
// problem.
std::string Integrity(const Operation &operation, const std::string &folder)
{
    for (const std::string &subject : operation.subjects) {
        sqlite3 *db = nullptr;
        std::string result = "<cannot open>";
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_open_v2((folder + "/" + subject).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            result = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        else
            result = sqlite3_errmsg(db);
        // Finalizing comes first, as sqlite3_close refuses a connection with open statements.
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        if (result != "ok")
            return subject + ": " + result;
    }
    return "ok";
}

// A folder that cannot be opened gives an empty list; the order is the directory's own.
std::vector<std::string> EntriesContaining(const std::string &folder, const std::string &text)
{
    std::vector<std::string> names;
    DIR *entries = opendir(folder.c_str());
    while (const dirent *entry = entries ? readdir(entries) : nullptr) {
        if (std::strstr(entry->d_name, text.c_str()) != nullptr)
            names.push_back(entry->d_name);
    }
    if (entries)
        closedir(entries);
    return names;
}

// Each name can be used once per test, since mkdir fails on an existing folder.
std::string OperationTest::Folder(const std::string &name)
{
    const std::string folder = m_dir.file(name);
    EXPECT_EQ(0, mkdir(folder.c_str(), 0755)) << folder;
    EXPECT_TRUE(RunWriter({GetParam().name, folder, "setup"})) << "the setup of " << folder;
    return folder;
}

} // namespace durability
