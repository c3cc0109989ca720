#pragma once

#include "qdb/embedded/database.h"
#include "qdb/export.h"
#include "qdb/host/string.h"

/// @file
/// CQDBTransaction, a transaction on a CQDB connection as a scope object.

/// A transaction on a CQDB connection for the length of a scope.
///
/// The constructor begins a transaction when none is open on the connection,
/// and otherwise opens a savepoint inside the open one, named
/// "QDB_TRANSACTION_<n>" with n counting up on the connection: no name of the
/// library's own savepoints (CQDBTable's QDB_FULL_ADD and QDB_CREATE_TABLE)
/// nor of another transaction object's. Commit ends it and says whether that
/// succeeded; unless it was committed or rolled back, the destructor rolls it
/// back (the outermost object the whole transaction, a nested one the writes
/// since its savepoint), and does nothing, saying nothing, when the engine has
/// rolled the transaction back itself (after a full disk or a busy abort).
///
/// Inside a transaction the record binding adds, edits and deletes as always
/// (CQDBTable::FullAdd's own savepoint nests in it), and what needs a
/// transaction of its own keeps refusing, as it does inside any transaction
/// open on the connection: ImportDB, ExportDB and MergeDB answer false,
/// CompactDB raises code 1 (the engine does not rebuild a file inside a
/// transaction), and the reconciliation rebuild of CQDBTable::CheckAllFields
/// answers false, so CQDBTable::Query answers false for a table that lacks a
/// column of its items.
///
/// The object refers to its CQDB, which must outlive it and keep its
/// connection (not be closed, reopened or copied from) while the object
/// lives; objects on one connection end in the reverse order of their
/// beginning, as scopes do. Not copyable; one thread, as its connection.
class QDB_EXPORT CQDBTransaction {
public:
    /// Begins a transaction (" BEGIN; ", deferred: locks are taken by the first
    /// read and the first write), or a savepoint inside the one open. Raises
    /// -1 when the connection is not open, and the engine's code when it
    /// refuses to begin; the failure is told to the diagnostics handler.
    explicit CQDBTransaction(CQDB &db);
    /// Rolls back unless committed or rolled back; never raises.
    ~CQDBTransaction();
    /// Not copyable: the transaction belongs to one scope.
    CQDBTransaction(const CQDBTransaction &) = delete;
    /// Not assignable.
    CQDBTransaction &operator=(const CQDBTransaction &) = delete;

    /// Commits: the outermost object commits the transaction, a nested one
    /// releases its savepoint, which keeps its writes in the enclosing
    /// transaction. True when done. False when the engine refused (the
    /// failure is told to the diagnostics handler, never raised): the
    /// transaction then stays open, so that a refused commit (a busy
    /// database) can be tried again or is rolled back by the destructor,
    /// unless the engine has rolled it back itself; false too when the object
    /// is no longer active.
    bool Commit();
    /// Rolls back now, as the destructor would; true when the object was
    /// active. Never raises.
    bool Rollback();
    /// Whether the transaction (or the savepoint) is open: begun, and neither
    /// committed nor rolled back, by this object or by the engine.
    bool IsActive() const;

private:
    CQDB &m_db;
    // The statements that end it, made when it begins, so that ending it
    // needs no memory: COMMIT and ROLLBACK for the outermost object, which
    // began the transaction; RELEASE and ROLLBACK TO of its savepoint for a
    // nested one (whose rollback releases the savepoint too).
    CString m_strCommit;
    CString m_strRollback;
    CString m_strRelease;
    bool m_bActive;
};
