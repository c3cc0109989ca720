#pragma once

#include "qdb/host/string.h"

struct sqlite3;

namespace qdb_embedded {

// The file an export replaces, held by a connection of the export's own
// under the engine's exclusive lock while the new file takes its place: no
// writer of any process is then in the middle of a transaction on it, and no
// journal of such a writer beside it can be rolled into the new file. One
// thread, like the export.
class ExportTargetHold {
public:
    ExportTargetHold() = default;
    // Ends the hold (the connection only read, so nothing is written).
    ~ExportTargetHold();
    ExportTargetHold(const ExportTargetHold &) = delete;
    ExportTargetHold &operator=(const ExportTargetHold &) = delete;

    // Takes the lock, then removes the target's companions ("-journal",
    // "-wal", "-shm"), which would otherwise be read as the new file's. On the
    // way the engine rolls back into the old file a journal that a crashed
    // writer left (its own hot journal), and a target in WAL mode is returned
    // to a rollback journal, the WAL checkpointed into it. true: held with no
    // companion left, or nothing to hold (no such file, or a file that is no
    // database, whose companions are removed all the same). false, nothing
    // removed: another connection, of any process, is in a transaction on the
    // target or reading it; a target in WAL mode has another connection open;
    // the engine cannot write the target (no permission) or roll back its
    // journal; the path is a folder; a companion cannot be removed.
    bool Take(const CString &path);

private:
    sqlite3 *m_pDB = nullptr;
};

} // namespace qdb_embedded
