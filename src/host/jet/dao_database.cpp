/*
 * Opens a database file and lists its tables by putting requests to the reader program through
 * AskReader. Open keeps the checked descriptor in m_pFile, whose presence is what marks the
 * database as open. The table list is fetched by the first GetTableDefCount and kept there until
 * Close. Failed allocations leave these methods as DAO exceptions, through the handlers around the
 * method bodies.
 */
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
    // Closing first means that a failed Open leaves the database closed, not on its earlier file.
    Close();
    CString strName(lpszName ? lpszName : "");
    std::string path = qdb_host::AnsiToUtf8(strName);
    // Asking the file system first tells a missing file from a foreign one.
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        ThrowDaoException(DAOERR_FILE_NOT_FOUND, "Could not find file '" + strName + "'.");

    // Not blocking, should the name have become a pipe since.
    qdb::dao::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    // The name may lead to another file since the first check, so the type is checked again on the
    // descriptor itself. A reader whose answer was cut short ends in this error too.
    if (!file.IsOpen() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        qdb::dao::AskReader(file.Get(), {qdb::jetreader::kDatabaseRequest}).kind !=
            qdb::jetreader::Answer::Kind::database)
        ThrowDaoException(DAOERR_UNRECOGNIZED_FORMAT, "Unrecognized database format '" + strName + "'.");
    m_pFile = std::make_unique<JetFile>(JetFile{std::move(file), std::nullopt});
    m_strName = strName;
} catch (const std::bad_alloc &) {
    qdb::dao::ThrowNoMemory();
}

void CDaoDatabase::Close()
{
    m_pFile.reset();
    m_strName.Empty();
}

short CDaoDatabase::GetTableDefCount()
try {
    if (!m_pFile)
        ThrowDaoException(DAOERR_OBJECT_INVALID, "The database is not open.");
    if (!m_pFile->tables) {
        const qdb::jetreader::Answer answer =
            qdb::dao::AskReader(m_pFile->descriptor.Get(), {qdb::jetreader::kTablesRequest});
        if (answer.kind != qdb::jetreader::Answer::Kind::tables)
            ThrowDaoException(DAOERR_UNRECOGNIZED_FORMAT, "The tables of '" + m_strName + "' cannot be read.");
        // Filled apart from the cache: if an allocation fails, the cache stays unset and the next
        // call asks again.
        std::vector<CDaoTableDefInfo> tables;
        tables.reserve(answer.tables.size());
        for (const qdb::jetreader::TableName &table : answer.tables) {
            CDaoTableDefInfo info;
            info.m_strName = qdb_host::Utf8ToAnsi(table.name.c_str());
            info.m_lAttributes = table.system ? dbSystemObject : 0;
            tables.push_back(std::move(info));
        }
        m_pFile->tables = std::move(tables);
    }
    return static_cast<short>(m_pFile->tables->size());
} catch (const std::bad_alloc &) {
    qdb::dao::ThrowNoMemory();
}

void CDaoDatabase::GetTableDefInfo(int nIndex, CDaoTableDefInfo &tabledefinfo, DWORD /*dwInfoOptions*/)
try {
    // GetTableDefCount also does the work of checking that the database is open and loading the
    // list, which the access below relies on. With 3 tables, indexes 0 to 2 pass.
    if (nIndex < 0 || nIndex >= GetTableDefCount())
        ThrowDaoException(DAOERR_ITEM_NOT_FOUND, "Item not found in this collection.");
    tabledefinfo = (*m_pFile->tables)[static_cast<size_t>(nIndex)];
} catch (const std::bad_alloc &) {
    qdb::dao::ThrowNoMemory();
}

BOOL CDaoDatabase::IsOpen() const { return m_pFile != nullptr; }
