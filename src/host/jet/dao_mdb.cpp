/*
 * Maps libmdb's column types to DAO codes and throws DAO errors as heap-allocated exceptions.
 */
#include "dao_mdb.h"

namespace qdb::dao {

short DaoTypeFromMdb(int mdbType) { return static_cast<short>(mdbType == MDB_NUMERIC ? dbDecimal : mdbType); }

void ThrowDaoException(long lErrorCode, const CString &strDescription)
{
    throw new CDaoException(lErrorCode, strDescription);
}

} // namespace qdb::dao
