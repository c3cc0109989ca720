#pragma once

// Internal to the DAO classes: what an open database holds, and the helpers
// its two classes share.

#include <optional>
#include <string>
#include <vector>

#include "qdb/host/dao.h"
#include "reader_answer.h"
#include "reader_process.h"

namespace qdb::dao {

// Jet's column type as a DAO type code: Jet numbers its types as DAO does,
// except Numeric (16), which DAO calls Decimal.
short DaoTypeFromJet(int jetType);

// Creates and throws a CDaoException (by pointer, as the framework does).
[[noreturn]] void ThrowDaoException(long lErrorCode, const CString &strDescription);
// Throws DAOERR_OUT_OF_MEMORY for an allocation that failed, so that no
// std::bad_alloc leaves the DAO classes; needs no memory of its own to do so.
[[noreturn]] void ThrowNoMemory();

// Asks the Jet reader program about the file open on `file` (reader_protocol.h
// gives the requests). Raises CDaoException DAOERR_ENGINE_UNAVAILABLE when the
// program cannot be started; an answer that a crash, a hang or a limit cut
// short is Kind::invalid.
jetreader::Answer AskReader(int file, const std::vector<std::string> &request);

} // namespace qdb::dao

// The database file, open for reading for as long as the database is: every
// request reads the same file, whatever happens to its name meanwhile.
struct CDaoDatabase::JetFile {
    qdb::dao::FileDescriptor descriptor;
    // The file's tables, once asked for.
    std::optional<std::vector<CDaoTableDefInfo>> tables;
};
