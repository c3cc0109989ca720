// CQDB: compiling and running SQL text.
#include "qdb/embedded/database.h"

#include <sqlite3.h>

#include "engine.h"
#include "sqlite_support/statement.h"
#include "embedded/raise.h"

using qdb_embedded::FinalizeFailedStep;
using qdb_embedded::RaiseQDB;
using qdb_sqlite::StatementPtr;

sqlite3_stmt *CQDB::Compile(const CString &sql)
{
    if (!m_bOpen)
        return nullptr;
    CheckDB();
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_pDB, sql.GetString(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        RaiseQDB(rc);
    }
    return stmt;
}

int CQDB::ExecCommand(const CString &sql)
{
    // A statement whose schema changed under it is compiled again and rerun.
    for (;;) {
        StatementPtr stmt(Compile(sql));
        if (!stmt)
            return 1;
        int step = sqlite3_step(stmt.get());
        if (step == SQLITE_ERROR)
            RaiseQDB(SQLITE_ERROR);
        int rc = step == SQLITE_ROW || step == SQLITE_DONE ? sqlite3_finalize(stmt.release())
                                                           : FinalizeFailedStep(stmt.release(), step);
        if (rc != SQLITE_SCHEMA)
            return rc;
    }
}

CQDBRecordSet CQDB::ExecQuery(const CString &sql)
{
    if (!m_bOpen)
        RaiseQDB(-1);
    int rc = SQLITE_OK;
    for (StatementPtr stmt(Compile(sql)); stmt; stmt.reset(Compile(sql))) {
        int step = sqlite3_step(stmt.get());
        if (step == SQLITE_ROW || step == SQLITE_DONE)
            return CQDBRecordSet(stmt.release(), step == SQLITE_DONE);
        rc = FinalizeFailedStep(stmt.release(), step);
        if (rc != SQLITE_SCHEMA)
            break;
    }
    // A text without a statement leaves code 0.
    RaiseQDB(rc);
}

__int64 CQDB::ExecScalar(const CString &sql)
{
    CQDBRecordSet rs = ExecQuery(sql);
    if (rs.IsEOF() || rs.GetFieldCount() < 1)
        RaiseQDB(-1);
    return rs.GetValueInt64(0);
}
