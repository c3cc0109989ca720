#include "transfer_progress.h"

#include <algorithm>
#include <cstring>

#include <sqlite3.h>

#include "qdb/embedded/exception.h"
#include "qdb/embedded/unicode.h"
#include "qdb/host/object.h"

namespace qdb_embedded {

namespace {

// How many steps of the engine run between two calls of its progress
// handler: a few microseconds of work, so that a stop takes effect at once.
const int kEngineSteps = 1000;

// The calls of the application's callback in one piece of work, at most
// about this many (and one per table more), however large the file.
const __int64 kCallsInAll = 500;

// The engine's steps for each row of a table that its rebuild copies, and for
// each entry of each of its indexes, as the engine's copy loop takes them.
const int kStepsPerRow = 5;
const int kStepsPerIndexEntry = 4;

} // namespace

TransferProgress::TransferProgress(CQDB &db, QDB_PROGRESS_CALLBACK callback, void *context) noexcept
    : m_db(db), m_callback(callback), m_context(context)
{
}

TransferProgress::~TransferProgress()
{
    if (m_bHandlerSet && m_db.GetDBHandle() != nullptr)
        sqlite3_progress_handler(m_db.GetDBHandle(), 0, nullptr, nullptr);
}

void TransferProgress::Count(const std::vector<Copy> &copies)
{
    m_copies = &copies;
    m_rows.assign(copies.size(), 0);
    m_tables.assign(copies.size(), CString());
    for (size_t i = 0; i < copies.size(); ++i) {
        if (!copies[i].countSql.IsEmpty())
            m_rows[i] = m_db.ExecScalar(copies[i].countSql);
        // What a name the ANSI code page cannot hold becomes is good enough to show.
        if (!copies[i].table.IsEmpty() && !CQDBUnicode::UTF8ToMBCS(copies[i].table, m_tables[i]))
            m_tables[i] = copies[i].table;
        m_nTotal += m_rows[i];
    }
    m_nStep = std::max<__int64>(1, m_nTotal / kCallsInAll);
    sqlite3_progress_handler(m_db.GetDBHandle(), kEngineSteps, &TransferProgress::OnEngineSteps, this);
    m_bHandlerSet = true;
}

void TransferProgress::Plan(const std::vector<Copy> &copies)
{
    if (m_callback != nullptr)
        Count(copies);
}

void TransferProgress::PlanRebuild(const std::vector<Copy> &copies)
{
    if (m_callback == nullptr)
        return;
    m_bRebuild = true;
    Count(copies);
}

void TransferProgress::Begin(size_t index)
{
    if (m_callback == nullptr || m_bStopped)
        return;
    m_nCurrent = static_cast<int>(index);
    m_nCalls = 0;
    if (!m_tables[index].IsEmpty())
        Tell(m_nDoneBefore, m_tables[index]);
}

void TransferProgress::End()
{
    if (m_callback == nullptr || m_nCurrent < 0)
        return;
    m_nDoneBefore += m_rows[static_cast<size_t>(m_nCurrent)];
    m_nCurrent = -1;
}

void TransferProgress::Finish()
{
    if (m_callback == nullptr || m_bStopped)
        return;
    End();
    Tell(m_nTotal, "");
}

int TransferProgress::OnEngineSteps(void *progress) noexcept
{
    return static_cast<TransferProgress *>(progress)->Step();
}

int TransferProgress::Step() noexcept
{
    if (m_bStopped)
        return 1;
    if (m_bRebuild) {
        const int running = RebuildCopyRunning();
        if (running >= 0 && running != m_nCurrent) {
            End();
            Begin(static_cast<size_t>(running));
        }
    }
    if (m_nCurrent < 0)
        return m_bStopped ? 1 : 0;
    const __int64 done = m_nDoneBefore + std::min(RowsOfCurrentCopy(), m_rows[static_cast<size_t>(m_nCurrent)]);
    if (done - m_nTold < m_nStep)
        return 0;
    return Tell(done, m_tables[static_cast<size_t>(m_nCurrent)]) ? 0 : 1;
}

__int64 TransferProgress::RowsOfCurrentCopy() noexcept
{
    if (m_bRebuild) {
        // The engine counts nothing while it rebuilds: its steps are counted
        // instead, which its copy loop takes at a fixed number per row.
        ++m_nCalls;
        const Copy &copy = (*m_copies)[static_cast<size_t>(m_nCurrent)];
        return m_nCalls * kEngineSteps / (kStepsPerRow + kStepsPerIndexEntry * copy.indexes);
    }
    // The copy at hand is the connection's newest statement that runs; the
    // engine counts the rows its scans have read.
    for (sqlite3_stmt *stmt = sqlite3_next_stmt(m_db.GetDBHandle(), nullptr); stmt != nullptr;
         stmt = sqlite3_next_stmt(m_db.GetDBHandle(), stmt)) {
        if (sqlite3_stmt_busy(stmt))
            return sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0);
    }
    return 0;
}

int TransferProgress::RebuildCopyRunning() const noexcept
{
    for (sqlite3_stmt *stmt = sqlite3_next_stmt(m_db.GetDBHandle(), nullptr); stmt != nullptr;
         stmt = sqlite3_next_stmt(m_db.GetDBHandle(), stmt)) {
        if (!sqlite3_stmt_busy(stmt))
            continue;
        const char *sql = sqlite3_sql(stmt);
        for (size_t i = 0; sql != nullptr && i < m_copies->size(); ++i) {
            const CString &prefix = (*m_copies)[i].sql;
            if (!prefix.IsEmpty() && std::strncmp(sql, prefix, static_cast<size_t>(prefix.GetLength())) == 0)
                return static_cast<int>(i);
        }
    }
    return -1;
}

bool TransferProgress::Tell(__int64 done, const char *table) noexcept
{
    // Each figure is at least the one before: a statement of the engine's
    // own, run in the middle of a copy, reads rows of its own.
    m_nTold = std::max(m_nTold, done);
    const QDBPROGRESS progress{m_nTold, m_nTotal, table};
    bool goOn = false;
    try {
        goOn = m_callback(&progress, m_context);
    } catch (CException *e) {
        e->Delete();
    } catch (...) {
    }
    if (!goOn)
        m_bStopped = true;
    return goOn;
}

} // namespace qdb_embedded
