// CQDB: whole-file transfers (import, export, merge) and compaction.
#include "qdb/embedded/database.h"

#include <vector>

#include <sqlite3.h>
#include <new>

#include "connection_internals.h"
#include "qdb/embedded/exception.h"
#include "qdb/host/files.h"
#include "engine_path.h"
#include "export_target.h"
#include "embedded/raise.h"
#include "host/replacement_file.h"
#include "sqltext/literal.h"
#include "sqltext/names.h"
#include "transfer_progress.h"

using qdb_diagnostics::OperationScope;
using qdb_diagnostics::Site;
using qdb_diagnostics::TellRefusal;
using qdb_embedded::Copy;
using qdb_embedded::TransferProgress;

namespace {

const char kImportAlias[] = "__IMPORT_DATABASE__";
const char kExportAlias[] = "__EXPORT_DATABASE__";
const char kMergeAlias[] = "__MERGE_DB__";

const Site kImportDB{QDBDIAG_EMBEDDED, "CQDB::ImportDB"};
const Site kExportDB{QDBDIAG_EMBEDDED, "CQDB::ExportDB"};
const Site kMergeDB{QDBDIAG_EMBEDDED, "CQDB::MergeDB"};
const Site kCompactDB{QDBDIAG_EMBEDDED, "CQDB::CompactDB"};

const char kNotOpen[] = "the connection is not open";
const char kNoFile[] = "the file does not exist";

bool PathExists(const CString &path)
{
    CFileFind find;
    return !path.IsEmpty() && find.FindFile(path);
}

// A table name read from a schema table, as the copies write it: in single
// quotes, or in the engine's double-quote form when it is no plain name (a
// quote in it would otherwise end the name and let the rest run as SQL).
CString TableName(const CString &name) { return qdb_sqltext::PlacedName(name, "'", "'"); }

// The engine's own tables (sqlite_sequence, sqlite_stat1, ...) cannot be
// created by a statement, so no transfer touches them.
bool IsEngineTable(const CString &name) { return name.Left(7).CompareNoCase("sqlite_") == 0; }

// Why a transfer cannot run on the connection now, or nullptr when it can.
// Its copies need a transaction of their own, which cannot begin inside one
// of the caller's (nor could the file be detached there). And the
// connection's own file cannot be attached to it: the copies would wait for
// the connection's own lock until the busy timeout ran out.
const char *WhyNoTransfer(sqlite3 *db, const CString &path, const qdb_host::OpenFileHold *ownFile)
{
    if (sqlite3_get_autocommit(db) == 0)
        return "a transaction is open on the connection";
    qdb_host::FileIdentity identity;
    if (ownFile != nullptr && ownFile->IsHolding() && qdb_host::IdentifyFile(path.GetString(), identity) &&
        identity == ownFile->Identity())
        return "the file is the connection's own";
    return nullptr;
}

// Tells the handler why a transfer refused, and answers false.
bool Refuse(const Site &site, const char *reason)
{
    TellRefusal(site, FALSE, reason);
    return false;
}

// A text column of a schema table as the engine stores it (UTF-8). Names and
// definitions that a transfer reads from one database and hands to the engine
// again stay in the engine's form: converted to the callers' code page, a name
// the page cannot hold would no longer name its table.
CString StoredText(const CQDBRecordSet &rs, const char *column)
{
    int nBytes = 0;
    const void *text = rs.GetValueBlob(column, nBytes);
    return CString(static_cast<const char *>(text), nBytes);
}

// The names of the tables in one schema table, in row order, in the engine's form.
std::vector<CString> TableNames(CQDB &db, const CString &schemaQuery)
{
    std::vector<CString> names;
    CQDBRecordSet rs = db.ExecQuery(schemaQuery);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const CString name = StoredText(rs, "tbl_name");
        if (rs.GetValueText("type").CompareNoCase("table") == 0 && !IsEngineTable(name))
            names.push_back(name);
    }
    return names;
}

// Whether the main database of db holds a table that the engine knows by
// name (in the engine's form): names match as the engine matches them,
// without regard to the letter case of ASCII letters, so that a table the
// other file names "PARTS" is merged into "Parts".
bool HoldsTable(CQDB &db, const CString &name)
{
    CString sql;
    sql.Format(" SELECT COUNT(*) FROM main.sqlite_master WHERE type='table' AND name=%s COLLATE NOCASE; ",
               qdb_sqltext::SqlLiteral(name).GetString());
    return db.ExecScalar(sql) > 0;
}

// Ends the transaction of a transfer. The engine may have rolled it back
// already (a full or busy database), in which case ROLLBACK has nothing to do
// and its complaint is of no interest.
void RollBack(CQDB &db)
{
    const qdb_diagnostics::QuietScope cleanUp;
    try {
        db.ExecCommand(" ROLLBACK; ");
    } catch (CQDBException *e) {
        e->Delete();
    }
}

// The query that counts the rows of a table (a name as the copies write it).
CString CountOf(const CString &placedName)
{
    CString sql;
    sql.Format(" SELECT COUNT(*) FROM %s; ", placedName.GetString());
    return sql;
}

// Runs the copies of a transfer in one transaction. A copy that returns a
// failure code rolls back every copy and gives false, so that no table is
// left dropped or half copied; a raised error rolls back and goes on. A stop
// asked through the progress callback rolls back as a failure does: the
// engine interrupts the copy at hand, or the next copy is not begun. The rows
// are counted inside the transaction, so that they are the rows copied.
bool RunCopies(CQDB &db, const std::vector<Copy> &copies, TransferProgress &progress)
{
    if (db.ExecCommand(" BEGIN; ") != 0)
        return false;
    try {
        progress.Plan(copies);
        for (size_t i = 0; i < copies.size(); ++i) {
            progress.Begin(i);
            if (progress.Stopped() || db.ExecCommand(copies[i].sql) != 0 || progress.Stopped()) {
                RollBack(db);
                return false;
            }
            progress.End();
        }
        if (db.ExecCommand(" COMMIT; ") != 0) {
            RollBack(db);
            return false;
        }
    } catch (...) {
        RollBack(db);
        throw;
    }
    return true;
}

// Another database file attached to a connection under a fixed alias for the
// length of one transfer. Whatever ends the transfer, the file is detached
// when this object goes (a failure of that detach is ignored), so that the
// alias is free for the next transfer.
class AttachedFile {
public:
    AttachedFile(CQDB &db, const char *alias) : m_db(db), m_alias(alias) {}
    ~AttachedFile()
    {
        if (m_bAttached)
            DetachQuietly();
    }
    AttachedFile(const AttachedFile &) = delete;
    AttachedFile &operator=(const AttachedFile &) = delete;

    // The engine's code for the ATTACH (0 when attached); SQLITE_ERROR is
    // raised, as by CQDB::ExecCommand.
    int Attach(const CString &path)
    {
        const CString utf8 = qdb_embedded::EnginePath(path);
        CString sql;
        sql.Format(" ATTACH DATABASE %s AS '%s'; ", qdb_sqltext::SqlLiteral(utf8).GetString(), m_alias);
        const int rc = m_db.ExecCommand(sql);
        m_bAttached = rc == 0;
        return rc;
    }
    int Detach()
    {
        m_bAttached = false;
        return m_db.ExecCommand(DetachSql());
    }
    void DetachQuietly() noexcept
    {
        m_bAttached = false;
        const qdb_diagnostics::QuietScope cleanUp;
        try {
            m_db.ExecCommand(DetachSql());
        } catch (CQDBException *e) {
            e->Delete();
        } catch (...) {
        }
    }

    // The alias as a quoted name, to qualify a table of the attached file.
    CString Qualified(const CString &table) const
    {
        CString name;
        name.Format("'%s'.%s", m_alias, TableName(table).GetString());
        return name;
    }

private:
    CString DetachSql() const
    {
        CString sql;
        sql.Format(" DETACH DATABASE '%s'; ", m_alias);
        return sql;
    }

    CQDB &m_db;
    const char *m_alias;
    bool m_bAttached = false;
};

// A view's stored definition, made to create the view in the attached file.
// The engine keeps every definition as "CREATE VIEW name ..." with any
// schema name taken out, so the alias goes right after the two keywords; the
// view's unqualified names then resolve inside the attached file, where its
// tables have been copied.
CString ViewInAttachedFile(const CString &definition, const char *alias)
{
    static const char kPrefix[] = "CREATE VIEW ";
    const int nPrefix = static_cast<int>(sizeof kPrefix) - 1;
    if (definition.Left(nPrefix).CompareNoCase(kPrefix) != 0)
        return definition;
    CString sql;
    sql.Format("%s'%s'.%s", kPrefix, alias, definition.Mid(nPrefix).GetString());
    return sql;
}

// The statements that write every table of db's main database, then its
// views, into the file attached as target. Views come after every table, so
// that each finds its tables in place.
std::vector<Copy> ExportCopies(CQDB &db, const AttachedFile &target)
{
    std::vector<Copy> copies, views;
    CQDBRecordSet rs = db.ExecQuery(" SELECT * FROM sqlite_master; ");
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const CString type = rs.GetValueText("type");
        const CString name = StoredText(rs, "name");
        if (type.CompareNoCase("table") == 0 && !IsEngineTable(name)) {
            Copy copy{CString(), name, CountOf(TableName(name)), 0};
            copy.sql.Format(" CREATE TABLE IF NOT EXISTS %s AS SELECT * FROM %s; ", target.Qualified(name).GetString(),
                            TableName(name).GetString());
            copies.push_back(copy);
        } else if (type.CompareNoCase("view") == 0) {
            views.push_back(Copy{ViewInAttachedFile(StoredText(rs, "sql"), kExportAlias), CString(), CString(), 0});
        }
    }
    copies.insert(copies.end(), views.begin(), views.end());
    return copies;
}

// What the engine's rebuild of the main database copies (VACUUM): every table
// with rows of its own, copied by a statement of the engine that begins as
// sql says, with its indexes.
std::vector<Copy> RebuildCopies(CQDB &db)
{
    std::vector<Copy> copies;
    CQDBRecordSet rs = db.ExecQuery(" SELECT name, (SELECT COUNT(*) FROM main.sqlite_master AS i WHERE i.type = 'index'"
                                    " AND i.tbl_name = t.name) FROM main.sqlite_master AS t WHERE t.type = 'table'"
                                    " AND coalesce(t.rootpage, 0) > 0; ");
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const CString name = StoredText(rs, "name");
        Copy copy{"INSERT INTO vacuum_db." + qdb_sqltext::SqlLiteral(name) + " ", name,
                  CountOf("main." + TableName(name)), rs.GetValueInt(1)};
        copies.push_back(copy);
    }
    return copies;
}

} // namespace

bool CQDB::ImportDB(const CString &path) { return ImportDB(path, nullptr, nullptr); }

bool CQDB::ImportDB(const CString &path, QDB_PROGRESS_CALLBACK pfnProgress, void *pContext)
try {
    const OperationScope scope(kImportDB);
    if (!m_bOpen || m_pDB == nullptr)
        return Refuse(kImportDB, kNotOpen);
    if (!PathExists(path))
        return Refuse(kImportDB, kNoFile);
    if (const char *reason = WhyNoTransfer(m_pDB, path, &m_pInternals->file))
        return Refuse(kImportDB, reason);
    AttachedFile source(*this, kImportAlias);
    if (source.Attach(path) != 0)
        return false;

    CString schema;
    schema.Format(" SELECT * FROM '%s'.'sqlite_master'; ", kImportAlias);
    std::vector<Copy> copies;
    for (const CString &name : TableNames(*this, schema)) {
        Copy drop, create{CString(), name, CountOf(source.Qualified(name)), 0};
        drop.sql.Format(" DROP TABLE IF EXISTS main.%s; ", TableName(name).GetString());
        create.sql.Format(" CREATE TABLE %s AS SELECT * FROM %s; ", TableName(name).GetString(),
                          source.Qualified(name).GetString());
        copies.push_back(drop);
        copies.push_back(create);
    }
    TransferProgress progress(*this, pfnProgress, pContext);
    if (!RunCopies(*this, copies, progress) || source.Detach() != 0)
        return false;
    progress.Finish();
    return true;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

bool CQDB::ExportDB(const CString &path) { return ExportDB(path, nullptr, nullptr); }

bool CQDB::ExportDB(const CString &path, QDB_PROGRESS_CALLBACK pfnProgress, void *pContext)
try {
    const OperationScope scope(kExportDB);
    if (!m_bOpen || m_pDB == nullptr)
        return Refuse(kExportDB, kNotOpen);
    if (path.IsEmpty())
        return Refuse(kExportDB, "the path is empty");
    // A connection keeps writing to the file it opened, whatever now has its
    // name, so a file the library holds open (this connection's own included)
    // is never replaced.
    if (qdb_host::IsHeldOpen(path.GetString()))
        return Refuse(kExportDB, "a connection of the library holds the file open");
    if (const char *reason = WhyNoTransfer(m_pDB, path, nullptr))
        return Refuse(kExportDB, reason);
    // The export is written into a new file beside the target, which takes
    // the target's place only once it is complete: a crash or a failure before
    // that leaves the old file whole (and the new one, if a crash left it, is
    // removed by the next export).
    qdb_host::ReplacementFile file;
    if (!file.Create(path, "export"))
        return Refuse(kExportDB, "the new file beside the target cannot be created");
    TransferProgress progress(*this, pfnProgress, pContext);
    {
        AttachedFile target(*this, kExportAlias);
        if (target.Attach(file.Path()) != 0)
            return false;
        const std::vector<Copy> copies = ExportCopies(*this, target);
        if (!RunCopies(*this, copies, progress) || target.Detach() != 0)
            return false;
    }
    if (!file.Flush())
        return Refuse(kExportDB, "the new file cannot be flushed to the disk");
    qdb_embedded::ExportTargetHold hold;
    if (!hold.Take(path))
        return Refuse(kExportDB, "the target is in use by another connection, or cannot be replaced");
    if (!file.Replace())
        return Refuse(kExportDB, "the new file cannot take the target's place");
    progress.Finish();
    return true;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

bool CQDB::MergeDB(const CString &path, bool bIntoThis) { return MergeDB(path, bIntoThis, nullptr, nullptr); }

bool CQDB::MergeDB(const CString &path, bool bIntoThis, QDB_PROGRESS_CALLBACK pfnProgress, void *pContext)
try {
    const OperationScope scope(kMergeDB);
    if (!m_bOpen)
        return Refuse(kMergeDB, kNotOpen);
    if (!PathExists(path))
        return Refuse(kMergeDB, kNoFile);
    if (const char *reason = WhyNoTransfer(m_pDB, path, &m_pInternals->file))
        return Refuse(kMergeDB, reason);
    AttachedFile other(*this, kMergeAlias);
    // Clears an attachment of the alias that someone else left behind.
    other.DetachQuietly();
    TransferProgress progress(*this, pfnProgress, pContext);
    try {
        if (other.Attach(path) != 0)
            return false;

        // Every row of both sides is read: the source's, and the target's to
        // compare them with.
        std::vector<Copy> copies;
        const auto merge = [&](const CString &name, const CString &target, const CString &source) {
            Copy copy{CString(), name, CString(), 0};
            copy.sql.Format(" INSERT INTO %s SELECT * FROM %s EXCEPT SELECT * FROM %s; ", target.GetString(),
                            source.GetString(), target.GetString());
            copy.countSql.Format(" SELECT (SELECT COUNT(*) FROM %s) + (SELECT COUNT(*) FROM %s); ", source.GetString(),
                                 target.GetString());
            copies.push_back(copy);
        };
        if (bIntoThis) {
            CString schema;
            schema.Format(" SELECT * FROM '%s'.'sqlite_master'; ", kMergeAlias);
            for (const CString &name : TableNames(*this, schema)) {
                if (HoldsTable(*this, name))
                    merge(name, TableName(name), other.Qualified(name));
            }
        } else {
            // The target file is asked through a connection of its own, which
            // is closed again before the copies write to it.
            CQDB target;
            if (!target.OpenDB(path, false))
                qdb_embedded::RaiseRefusal(kMergeDB, 0, nullptr, "the file cannot be opened");
            for (const CString &name : TableNames(*this, " SELECT * FROM 'sqlite_master'; ")) {
                if (HoldsTable(target, name))
                    merge(name, other.Qualified(name), TableName(name));
            }
        }
        if (!RunCopies(*this, copies, progress))
            return false;
    } catch (CQDBException *e) {
        e->Delete();
        return false;
    }
    other.DetachQuietly();
    progress.Finish();
    return true;
} catch (const std::bad_alloc &) {
    return false;
}

bool CQDB::CompactDB() { return CompactDB(nullptr, nullptr); }

bool CQDB::CompactDB(QDB_PROGRESS_CALLBACK pfnProgress, void *pContext)
try {
    const OperationScope scope(kCompactDB);
    if (!m_bOpen)
        return Refuse(kCompactDB, kNotOpen);
    CheckDB();
    TransferProgress progress(*this, pfnProgress, pContext);
    const std::vector<Copy> copies = pfnProgress != nullptr ? RebuildCopies(*this) : std::vector<Copy>();
    progress.PlanRebuild(copies);
    if (ExecCommand(" VACUUM; ") != 0)
        return false;
    progress.Finish();
    return true;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}
