#include <sys/stat.h>

#include "dao_mdb.h"
#include "host/text_convert.h"

using qdb::dao::ThrowDaoException;

CDaoDatabase::CDaoDatabase() = default;

CDaoDatabase::~CDaoDatabase() = default;

void CDaoDatabase::Open(LPCTSTR lpszName, BOOL /*bExclusive*/, BOOL /*bReadOnly*/, LPCTSTR /*lpszConnect*/)
{
    Close();
    CString strName(lpszName ? lpszName : "");
    std::string path = qdb_host::AnsiToUtf8(strName);
    // libmdb reports a missing file on standard error and a foreign file not at
    // all; asking the file system first keeps the two apart and quiet.
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        ThrowDaoException(DAOERR_FILE_NOT_FOUND, "Could not find file '" + strName + "'.");

    auto file = std::make_unique<MdbFile>();
    file->handle.reset(mdb_open(path.c_str(), MDB_NOFLAGS));
    if (!file->handle)
        ThrowDaoException(DAOERR_UNRECOGNIZED_FORMAT, "Unrecognized database format '" + strName + "'.");
    m_pFile = std::move(file);
    m_strName = strName;
}

void CDaoDatabase::Close()
{
    m_pFile.reset();
    m_strName.Empty();
}

BOOL CDaoDatabase::IsOpen() const { return m_pFile != nullptr; }
