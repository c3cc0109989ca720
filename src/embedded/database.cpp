#include "qdb/embedded/database.h"

#include <climits>
#include <cstring>
#include <thread>

#include <sqlite3.h>
#include <new>

#include "connection_internals.h"
#include "embedded/raise.h"
#include "engine_path.h"
#include "failure.h"
#include "qdb/host/files.h"

using qdb_diagnostics::OperationScope;
using qdb_diagnostics::TellRefusal;

namespace {

const char kMemoryName[] = ":memory:";

const qdb_diagnostics::Site kOpenDB{QDBDIAG_EMBEDDED, "CQDB::OpenDB"};
const qdb_diagnostics::Site kCreateDB{QDBDIAG_EMBEDDED, "CQDB::CreateDB"};
const qdb_diagnostics::Site kCloseDB{QDBDIAG_EMBEDDED, "CQDB::CloseDB"};
const qdb_diagnostics::Site kSetTimeout{QDBDIAG_EMBEDDED, "CQDB::SetTimeout"};

// The engine's busy timeout for a setting in units of 10 seconds, kept within
// what the engine takes.
int BusyTimeoutMilliseconds(unsigned int nTimeout)
{
    unsigned long long ms = static_cast<unsigned long long>(nTimeout) * 10000u;
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

} // namespace

CQDB::CQDB()
try : m_pInternals(std::make_unique<Internals>()) {
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

CQDB::CQDB(const CQDB &src)
try : m_pInternals(std::make_unique<Internals>()) {
    TakeOver(src);
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

CQDB &CQDB::operator=(const CQDB &src)
{
    if (this != &src) {
        CloseDB();
        TakeOver(src);
    }
    return *this;
}

CQDB::~CQDB()
{
    if (m_pDB && CloseConnection() != SQLITE_OK) {
        // Cursors or statements of the connection still live. The engine
        // frees the connection once the last of them is finalized, so they
        // stay usable and nothing leaks.
        sqlite3 *handle = m_pDB;
        Internals::PublishHandle(*this, nullptr);
        sqlite3_close_v2(handle);
        m_pInternals->ForgetHandle();
    }
}

bool CQDB::OpenDB(const CString &path, bool bCreate)
try {
    const OperationScope scope(kOpenDB);
    if (path.IsEmpty()) {
        TellRefusal(kOpenDB, FALSE, "the path is empty");
        return false;
    }
    CloseDB();
    if (path.CompareNoCase(kMemoryName) != 0) {
        CFileFind find;
        if (find.FindFile(path)) {
            DWORD attributes = GetFileAttributes(path);
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
                !SetFileAttributes(path, attributes & ~FILE_ATTRIBUTE_READONLY)) {
                TellRefusal(kOpenDB, FALSE, "the file is read-only and its attribute cannot be cleared");
                return false;
            }
        } else if (!bCreate) {
            TellRefusal(kOpenDB, FALSE, "the file does not exist");
            return false;
        } else if (!CreateDB(path)) {
            return false;
        } else {
            CloseDB();
        }
    }
    return OpenEngine(path, SQLITE_OPEN_READWRITE);
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

bool CQDB::CreateDB(const CString &path)
try {
    const OperationScope scope(kCreateDB);
    if (m_bOpen || m_pDB) {
        TellRefusal(kCreateDB, FALSE, "a connection is held; close it first");
        return false;
    }
    return OpenEngine(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

void CQDB::CloseDB()
{
    if (m_pDB)
        qdb_embedded::CheckEngine(kCloseDB, m_pDB, CloseConnection());
}

void CQDB::SetTimeout(unsigned int nTimeout)
{
    if (!m_bOpen)
        return;
    CheckDB();
    m_nTimeout = nTimeout;
    qdb_embedded::CheckEngine(kSetTimeout, m_pDB, sqlite3_busy_timeout(m_pDB, BusyTimeoutMilliseconds(nTimeout)));
}

void CQDB::Interrupt()
{
    // Called from another thread while the owner may be opening, closing or
    // handing over the connection: the guard keeps the handle from changing,
    // or being freed, during the call.
    qdb_embedded::NoThrowLock lock(m_pInternals->handleGuard);
    if (m_pDB)
        sqlite3_interrupt(m_pDB);
}

__int64 CQDB::GetLastInsertedRecordIndex() const { return m_pDB ? sqlite3_last_insert_rowid(m_pDB) : 0; }

sqlite3 *CQDB::GetDBHandle() const { return m_pDB; }

void CQDB::CheckDB() const
{
    if (!m_pDB)
        qdb_embedded::RaiseRefusal({QDBDIAG_EMBEDDED, "CQDB::CheckDB"}, -1, "DB Handle not found.",
                                   "the connection has no engine handle");
}

bool CQDB::OpenEngine(const CString &path, int flags)
{
    const CString enginePath = qdb_embedded::EnginePath(path);
    // The handle is ours even when the open fails; the next CloseDB releases it.
    sqlite3 *handle = nullptr;
    int rc = sqlite3_open_v2(enginePath.GetString(), &handle, flags, nullptr);
    Internals::PublishHandle(*this, handle);
    if (rc != SQLITE_OK || !m_pDB) {
        const qdb_embedded::EngineReport report(m_pDB, rc);
        qdb_diagnostics::TellError(flags & SQLITE_OPEN_CREATE ? kCreateDB : kOpenDB, rc, report.extendedCode,
                                   report.message, nullptr);
        return false;
    }
    m_bOpen = true;
    m_strPath = path;
    // An in-memory or temporary database has no file to hold.
    if (!enginePath.IsEmpty() && enginePath != kMemoryName)
        m_pInternals->file = qdb_host::OpenFileHold(m_strPath);
    SetTimeout(m_nTimeout);
    return true;
}

int CQDB::CloseConnection() noexcept
{
    m_pInternals->DropCachedStatement();
    // An interrupt from another thread finds no handle while it closes.
    sqlite3 *handle = m_pDB;
    Internals::PublishHandle(*this, nullptr);
    int rc = sqlite3_close(handle);
    if (rc != SQLITE_OK) {
        Internals::PublishHandle(*this, handle);
        return rc;
    }
    m_pInternals->ForgetHandle();
    m_bOpen = false;
    m_strPath.Empty();
    return SQLITE_OK;
}

void CQDB::TakeOver(const CQDB &src)
{
    // Moved, not copied: a copy could fail for memory half-way, leaving both
    // objects holding the connection.
    Internals::PublishHandle(*this, src.m_pDB);
    m_bOpen = src.m_bOpen;
    m_strPath = std::move(src.m_strPath);
    m_nTimeout = src.m_nTimeout;
    m_pInternals->TakeFrom(*src.m_pInternals);
    Internals::PublishHandle(src, nullptr);
    src.m_bOpen = false;
    src.m_strPath.Empty();
}

void CQDB::Internals::TakeFrom(Internals &source) noexcept
{
    file = std::move(source.file);
    // The trace callback and the open savepoints belong to the engine handle, which moves.
    m_bTracing = source.m_bTracing;
    nextSavepoint = source.nextSavepoint;
    source.ForgetHandle();
    if (source.m_bLent) {
        source.m_bDropWhenReturned = true;
        return;
    }
    m_cachedStatement = std::move(source.m_cachedStatement);
    m_strCachedSql = std::move(source.m_strCachedSql);
    m_nCachedSerial = source.m_nCachedSerial;
    source.m_strCachedSql.Empty();
}

void CQDB::Internals::ForgetHandle() noexcept
{
    file.Release();
    m_bTracing = false;
    nextSavepoint = 1;
}

void CQDB::Internals::PublishHandle(const CQDB &db, sqlite3 *handle) noexcept
{
    qdb_embedded::NoThrowLock lock(Of(db).handleGuard);
    db.m_pDB = handle;
}

namespace qdb_embedded {

NoThrowLock::NoThrowLock(std::mutex &mutex) noexcept : m_mutex(mutex)
{
    while (!m_mutex.try_lock())
        std::this_thread::yield();
}

} // namespace qdb_embedded
