#pragma once

// The writing operations of the library that the durability tests put under
// a kill or a full disk, as the writer program runs them and the tests check
// them. Each works in a folder of its own: a setup makes its files, then it
// runs as steps 1, 2, ..., each one call of the library (or the few calls
// one write takes, as SetAdd and Update), so that after a step the files are
// in a state that depends on the number of steps alone.

#include <ostream>
#include <string>
#include <vector>

namespace durability {

struct Operation {
    const char *name;
    // The files the steps change, in the operation's folder.
    std::vector<std::string> subjects;
    // The steps of one run of the crash test.
    int steps;
    // Whether a step must write more pages into its database file, so that
    // the engine's max_page_count at the file's size makes it fail.
    bool growsItsFile;
};

inline void PrintTo(const Operation &operation, std::ostream *out) { *out << operation.name; }

inline const std::vector<Operation> &Operations()
{
    static const std::vector<Operation> operations = {
        {"adds", {"bound.qdb"}, 40, true},          {"fulladd", {"bound.qdb"}, 40, true},
        {"edits", {"bound.qdb"}, 40, true},         {"rebuild", {"bound.qdb"}, 12, false},
        {"import", {"main.db"}, 16, true},          {"export", {"target.db"}, 16, false},
        {"merge", {"main.db", "dst.db"}, 16, true}, {"compact", {"main.db"}, 12, false},
        {"grid", {"grid.db"}, 40, false},
    };
    return operations;
}

// The environment variable that makes the writer set each connection's
// max_page_count to the file's size before it runs its steps.
inline const char kPageLimitVariable[] = "QDB_WRITER_PAGE_LIMIT";

} // namespace durability
