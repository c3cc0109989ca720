// The writer program of the durability tests: runs one writing operation of
// the library step by step, as another program that the tests kill at random
// points or starve of disk space, and says on standard output where it is:
//
//   R                 the steps begin
//   B <n>             step n begins
//   E <n> <1|0>       step n ended; 1 when the library answered success
//
// Usage: qdb_durability_writer <operation> <folder> setup
//        qdb_durability_writer <operation> <folder> run <first> <last> [paced]
// "paced" waits for a byte on standard input after each step, so that the
// files can be read between steps. An exception the library raises in a step
// counts as a failure (0).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sqlite3.h>

#include "operations.h"
#include "writer.h"

namespace durability {

namespace {

void Say(const std::string &line)
{
    const std::string text = line + "\n";
    if (write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        _exit(5);
}

bool StepQuietly(Writer &writer, int n)
{
    try {
        return writer.Step(n);
    } catch (CException *e) {
        e->Delete();
    }
    return false;
}

std::unique_ptr<Writer> MakeWriter(const std::string &operation, const std::string &folder)
{
    for (auto make : {MakeBindingWriter, MakeTransferWriter, MakeGridWriter}) {
        if (std::unique_ptr<Writer> writer = make(operation, folder))
            return writer;
    }
    return nullptr;
}

int Usage()
{
    std::fprintf(stderr, "usage: qdb_durability_writer <operation> <folder> setup | run <first> <last> [paced]\n");
    return 2;
}

} // namespace

CString StepText(int n)
{
    CString text;
    text.Format("step %d: %s", n,
                std::string(static_cast<size_t>(20 + n % 30), static_cast<char>('a' + n % 26)).c_str());
    return text;
}

void FillBlob(CQDBBlob &blob, int n, int nBytes)
{
    std::string bytes(static_cast<size_t>(nBytes), '\0');
    for (int i = 0; i < nBytes; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>((n * 31 + i * 7) & 0xFF);
    blob.SetData(reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<unsigned int>(nBytes));
}

void LimitPages(CQDB &db)
{
    CString sql;
    sql.Format(" PRAGMA max_page_count = %lld; ", db.ExecScalar(" PRAGMA page_count; "));
    db.ExecCommand(sql);
}

void RunRaw(const std::string &path, const char *sql)
{
    sqlite3 *db = nullptr;
    char *message = nullptr;
    // A setup needs no flush to the disk: nothing kills it.
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "setup of %s failed: %s\n", path.c_str(), message ? message : sqlite3_errmsg(db));
        std::exit(3);
    }
    sqlite3_close(db);
}

} // namespace durability

int main(int argc, char **argv)
{
    if (argc < 4)
        return durability::Usage();
    std::unique_ptr<durability::Writer> writer = durability::MakeWriter(argv[1], argv[2]);
    if (!writer)
        return durability::Usage();
    if (std::strcmp(argv[3], "setup") == 0) {
        writer->Setup();
        return 0;
    }
    if (std::strcmp(argv[3], "run") != 0 || argc < 6)
        return durability::Usage();
    const int first = std::atoi(argv[4]);
    const int last = std::atoi(argv[5]);
    const bool paced = argc > 6 && std::strcmp(argv[6], "paced") == 0;
    writer->Open(std::getenv(durability::kPageLimitVariable) != nullptr);
    durability::Say("R");
    for (int n = first; n <= last; ++n) {
        durability::Say("B " + std::to_string(n));
        const bool ok = durability::StepQuietly(*writer, n);
        durability::Say("E " + std::to_string(n) + (ok ? " 1" : " 0"));
        char go;
        if (paced && read(STDIN_FILENO, &go, 1) != 1)
            return 4;
    }
    return 0;
}
