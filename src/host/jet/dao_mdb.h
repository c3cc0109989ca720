#pragma once

// Internal to the DAO classes: the libmdb handle of an open database and the
// few helpers its two classes share.

// mdbtools.h opens extern "C" before it includes glib, so glib comes first.
#include <glib.h>
#include <mdbtools.h>

#include <memory>

#include "qdb/host/dao.h"

namespace qdb::dao {

struct MdbHandleCloser {
    void operator()(MdbHandle *handle) const { mdb_close(handle); }
};
struct MdbTableDefFreer {
    void operator()(MdbTableDef *table) const { mdb_free_tabledef(table); }
};
using MdbHandlePtr = std::unique_ptr<MdbHandle, MdbHandleCloser>;
using MdbTableDefPtr = std::unique_ptr<MdbTableDef, MdbTableDefFreer>;

// libmdb's column type as a DAO type code: libmdb numbers the Jet types as DAO
// does, except Numeric, which DAO calls Decimal.
short DaoTypeFromMdb(int mdbType);

// Creates and throws a CDaoException (by pointer, as the framework does).
[[noreturn]] void ThrowDaoException(long lErrorCode, const CString &strDescription);

} // namespace qdb::dao

struct CDaoDatabase::MdbFile {
    qdb::dao::MdbHandlePtr handle;
};
