#include <new>

#include <fcntl.h>
#include <sys/stat.h>

#include "dao_jet.h"
#include "host/text_convert.h"
#include "reader_protocol.h"

using qdb::dao::ThrowDaoException;

CDaoDatabase::CDaoDatabase() = default;

CDaoDatabase::~CDaoDatabase() = default;

void CDaoDatabase::Open(LPCTSTR lpszName, BOOL /*bExclusive*/, BOOL /*bReadOnly*/, LPCTSTR /*lpszConnect*/)
try {
    Close();
    CString strName(lpszName ? lpszName : "");
    std::string path = qdb_host::AnsiToUtf8(strName);
    // Asking the file system first tells a missing file from a foreign one.
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        ThrowDaoException(DAOERR_FILE_NOT_FOUND, "Could not find file '" + strName + "'.");

    // Not blocking, should the name have become a pipe since.
    qdb::dao::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.IsOpen() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        qdb::dao::AskReader(file.Get(), {qdb::jetreader::kDatabaseRequest}).kind !=
            qdb::jetreader::Answer::Kind::database)
        ThrowDaoException(DAOERR_UNRECOGNIZED_FORMAT, "Unrecognized database format '" + strName + "'.");
    m_pFile = std::make_unique<JetFile>(JetFile{std::move(file)});
    m_strName = strName;
} catch (const std::bad_alloc &) {
    qdb::dao::ThrowNoMemory();
}

void CDaoDatabase::Close()
{
    m_pFile.reset();
    m_strName.Empty();
}

BOOL CDaoDatabase::IsOpen() const { return m_pFile != nullptr; }
