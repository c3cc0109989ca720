#pragma once

#include <vector>

#include "qdb/embedded/database.h"
#include "qdb/host/string.h"

// Whole-file operations watched by the application's progress callback
// (QDB_PROGRESS_CALLBACK): the rows are counted first, then the engine's
// progress handler, which runs every so many steps of the engine, reads how
// far the statement at hand has come and tells the callback, and interrupts
// the statement when the callback asks to stop.
namespace qdb_embedded {

// One statement of a whole-file operation, and what it copies: the table (in
// the engine's form; empty for a statement that copies no rows), the query
// that counts the rows it reads, and, for the engine's rebuild of the file
// (VACUUM), the beginning of the engine's own statement that copies the table
// and the number of the table's indexes, which the engine copies with it.
struct Copy {
    CString sql;
    CString table;
    CString countSql;
    int indexes = 0;
};

class TransferProgress {
public:
    // Without a callback the object does nothing at all: the operation runs
    // as its plain form does.
    TransferProgress(CQDB &db, QDB_PROGRESS_CALLBACK callback, void *context) noexcept;
    // Removes the engine's progress handler, if it set one.
    ~TransferProgress();
    TransferProgress(const TransferProgress &) = delete;
    TransferProgress &operator=(const TransferProgress &) = delete;

    // Counts the rows each copy reads (raising as CQDB::ExecScalar does) and
    // sets the engine's progress handler. The copies must outlive the object.
    void Plan(const std::vector<Copy> &copies);
    // The same for the engine's rebuild of the file, whose copies the handler
    // recognises among the engine's own statements as they run.
    void PlanRebuild(const std::vector<Copy> &copies);
    // The copy at hand from now on, and the end of the one at hand.
    void Begin(size_t index);
    void End();
    // The work is complete: the last call, with every row done.
    void Finish();
    // Whether the callback asked to stop (or threw).
    bool Stopped() const { return m_bStopped; }

private:
    static int OnEngineSteps(void *progress) noexcept;
    int Step() noexcept;
    // The rows the copy at hand has read so far.
    __int64 RowsOfCurrentCopy() noexcept;
    // Finds which planned copy the engine's rebuild runs now; -1 for none.
    int RebuildCopyRunning() const noexcept;
    // Tells the callback; false (and stopped from now on) when it asks to stop.
    bool Tell(__int64 done, const char *table) noexcept;
    void Count(const std::vector<Copy> &copies);

    CQDB &m_db;
    QDB_PROGRESS_CALLBACK m_callback;
    void *m_context;
    const std::vector<Copy> *m_copies = nullptr;
    std::vector<__int64> m_rows;   // per copy
    std::vector<CString> m_tables; // per copy, in the ANSI code page
    bool m_bRebuild = false;
    bool m_bHandlerSet = false;
    bool m_bStopped = false;
    int m_nCurrent = -1;
    __int64 m_nTotal = 0;
    __int64 m_nDoneBefore = 0; // the rows of the copies done
    __int64 m_nTold = 0;       // the figure last told
    __int64 m_nStep = 1;       // how many rows more make a call worth it
    __int64 m_nCalls = 0;      // the handler's calls in the rebuild's copy at hand
};

} // namespace qdb_embedded
