#pragma once

// The writer program's operations (see operations.h): each knows how to make
// its files, open what its steps use, and run one step.

#include <memory>
#include <string>

#include <qdb/qdb.h>

namespace durability {

class Writer {
public:
    explicit Writer(const std::string &folder) : m_folder(folder) {}
    virtual ~Writer() = default;
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // Makes the operation's files in their state before step 1.
    virtual void Setup() = 0;
    // Opens what the steps use; with limitPages, sets each connection's
    // max_page_count to its file's size.
    virtual void Open(bool limitPages) = 0;
    // Runs step n; whether the library answered success.
    virtual bool Step(int n) = 0;

protected:
    std::string File(const char *name) const { return m_folder + "/" + name; }

    std::string m_folder;
};

std::unique_ptr<Writer> MakeBindingWriter(const std::string &operation, const std::string &folder);
std::unique_ptr<Writer> MakeTransferWriter(const std::string &operation, const std::string &folder);
std::unique_ptr<Writer> MakeGridWriter(const std::string &operation, const std::string &folder);

// Deterministic contents for step n: a text, and nBytes bytes.
CString StepText(int n);
void FillBlob(CQDBBlob &blob, int n, int nBytes);

// Sets the connection's max_page_count to its file's present size.
void LimitPages(CQDB &db);
// Runs SQL (every statement) on a file through the engine itself; a
// failure ends the program, for setups only.
void RunRaw(const std::string &path, const char *sql);

} // namespace durability
