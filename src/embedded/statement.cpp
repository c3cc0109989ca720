#include "qdb/embedded/statement.h"

#include <string>

#include <sqlite3.h>
#include <new>

#include "embedded/raise.h"
#include "embedded/text.h"

using qdb_embedded::CheckEngine;
using qdb_embedded::RaiseQDB;

namespace {

// A rare huge text should not stay allocated for the statement's lifetime.
const size_t kKeptCapacity = 1u << 20;

} // namespace

CQDBStatement::CQDBStatement() : m_pDB(nullptr), m_pStmt(nullptr) {}

CQDBStatement::CQDBStatement(sqlite3 *pDB, sqlite3_stmt *pStmt) : m_pDB(pDB), m_pStmt(pStmt) {}

CQDBStatement::CQDBStatement(const CQDBStatement &src) : m_pDB(nullptr), m_pStmt(nullptr) { CopyObject(src); }

CQDBStatement &CQDBStatement::operator=(const CQDBStatement &src)
{
    if (this != &src) {
        // A finalize failure only repeats the last execution's error, which
        // the caller has already been given.
        sqlite3_finalize(m_pStmt);
        m_pStmt = nullptr;
        CopyObject(src);
    }
    return *this;
}

CQDBStatement::~CQDBStatement() { sqlite3_finalize(m_pStmt); }

void CQDBStatement::Bind(int nIndex, const CString &strValue)
try {
    if (m_pStmt == nullptr)
        return;
    const int rc = qdb_embedded::BindAnsiText(m_pStmt, nIndex, strValue, m_strUtf8);
    if (m_strUtf8.capacity() > kKeptCapacity)
        std::string().swap(m_strUtf8);
    CheckEngine(rc);
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

void CQDBStatement::Bind(int nIndex, int nValue)
{
    if (m_pStmt != nullptr)
        CheckEngine(sqlite3_bind_int(m_pStmt, nIndex, nValue));
}

void CQDBStatement::Bind(int nIndex, __int64 nValue)
{
    if (m_pStmt != nullptr)
        CheckEngine(sqlite3_bind_int64(m_pStmt, nIndex, nValue));
}

void CQDBStatement::Bind(int nIndex, double dValue)
{
    if (m_pStmt != nullptr)
        CheckEngine(sqlite3_bind_double(m_pStmt, nIndex, dValue));
}

void CQDBStatement::Bind(int nIndex, const void *pData, int nBytes)
{
    if (m_pStmt == nullptr)
        return;
    // The engine has no length of its own for a blob: given a negative count
    // it would read on past the caller's buffer.
    if (nBytes < 0)
        RaiseQDB(-1);
    CheckEngine(sqlite3_bind_blob(m_pStmt, nIndex, pData, nBytes, SQLITE_TRANSIENT));
}

void CQDBStatement::BindNull(int nIndex)
{
    if (m_pStmt != nullptr)
        CheckEngine(sqlite3_bind_null(m_pStmt, nIndex));
}

int CQDBStatement::ExecCommand()
{
    if (m_pDB == nullptr || m_pStmt == nullptr)
        return -1;
    const int rc = sqlite3_step(m_pStmt);
    if (rc == SQLITE_DONE) {
        const int nChanged = sqlite3_changes(m_pDB);
        Reset();
        return nChanged;
    }
    // After a failed step the reset reports that failure and raises it; a
    // step that produced a row resets cleanly and is raised as 100 below.
    Reset();
    RaiseQDB(rc);
}

CQDBRecordSet CQDBStatement::ExecQuery()
{
    if (m_pDB == nullptr || m_pStmt == nullptr)
        RaiseQDB(-1);
    const int rc = sqlite3_step(m_pStmt);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
        sqlite3_stmt *pStmt = m_pStmt;
        m_pStmt = nullptr;
        return CQDBRecordSet(pStmt, rc == SQLITE_DONE);
    }
    Finalize();   // raises the step's failure code
    RaiseQDB(rc); // in case finalizing did not report it
}

void CQDBStatement::Reset()
{
    if (m_pDB != nullptr && m_pStmt != nullptr)
        CheckEngine(sqlite3_reset(m_pStmt));
}

void CQDBStatement::Finalize()
{
    if (m_pStmt == nullptr)
        return;
    sqlite3_stmt *pStmt = m_pStmt;
    m_pStmt = nullptr;
    CheckEngine(sqlite3_finalize(pStmt));
}

CQDBStatement &CQDBStatement::CopyObject(const CQDBStatement &src)
{
    m_pDB = src.m_pDB;
    m_pStmt = src.m_pStmt;
    src.m_pStmt = nullptr;
    return *this;
}
