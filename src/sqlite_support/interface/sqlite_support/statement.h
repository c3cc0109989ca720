#pragma once

#include <memory>

#include <sqlite3.h>

namespace qdb_sqlite {

struct StatementFinalizer {
    void operator()(sqlite3_stmt *stmt) const noexcept { sqlite3_finalize(stmt); }
};

// The one owner of a compiled statement: finalized when it goes, unless it has
// been handed on (release) to an object that owns it from then on.
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

} // namespace qdb_sqlite
