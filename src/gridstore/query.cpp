// The queries of CDBControl that load rows into a control or find one value.

#include <cstring>
#include <new>
#include <utility>

#include "engine.h"
#include "sqltext/literal.h"
#include "qdb/gridstore/dbcontrol.h"

using qdb_gridstore::Exec;
using qdb_gridstore::ShowStop;

namespace {

// The lower-case order clause of the queries that take 1 (ascending) or
// 2 (descending); any other order sorts nothing.
CString OrderClause(long nOrder, const CString &strOrderField)
{
    if (nOrder != 1 && nOrder != 2)
        return CString();
    // The leading space lets a caller append the clause straight to its SQL. Order 2 with field
    // "id" gives " order by id desc", and order 3 gives an empty string, which leaves the query
    // valid but unsorted.
    return " order by " + strOrderField + (nOrder == 1 ? " asc" : " desc");
}

// Set by the row callbacks, which run inside sqlite3_exec: an exception must
// not unwind through the engine's C frames, so a callback that runs out of
// memory asks the engine to stop instead, and the caller reports it.
bool g_callbackOutOfMemory = false;

} // namespace

// Both row sources share this: the stepping loop of select_stmt and the sqlite3_exec callback each
// pass two functions that fetch a column's text and name. The row number is not a parameter. It is
// read from first_row, which counts from 1 and which the caller raises only after this returns, so
// the third row arrives with first_row at 3 and is written to RowAt(2).
template <class ValueAt, class NameAt> void CDBControl::StoreRow(int nCols, ValueAt valueAt, NameAt nameAt)
{
    CDBControl *pTarget = m_pFillTarget;
    if (first_row == 1) {
        // The column count is known only once a row arrives, so the target is shaped here and not
        // before the query runs.
        if (pTarget)
            pTarget->StartReload(nCols);
        // The names are refreshed even without a target, because ModifyData and GetFiledType rely
        // on them later. A query that yields no row never gets here and leaves the names of an
        // earlier one in place.
        m_szFieldNameArray.RemoveAll();
        for (int col = 0; col < nCols; ++col) {
            const char *name = nameAt(col);
            m_szFieldNameArray.Add(name ? name : "");
        }
    }
    if (!pTarget)
        return;
    pTarget->AppendReloadedRow();
    CObArray *pRow = pTarget->RowAt(first_row - 1);
    for (int col = 0; col < nCols; ++col) {
        // An SQL NULL comes as a null pointer and is stored as empty text, so the grid cannot tell
        // NULL from ''.
        const char *text = valueAt(col);
        static_cast<CStringDB *>(pRow->GetAt(col))->m_strText = text ? text : "";
    }
}

// Runs one statement and stores its rows in pTarget, which may be this control, another one, or
// null when only the field names are wanted. The unnamed first parameter is ignored: the query
// goes to m_pDB. Returns SQLITE_OK or the code of the step that failed. Rows stored before a
// failure are not taken back here.
int CDBControl::select_stmt(sqlite3 *, const char *pszSql, CDBControl *pTarget)
try {
    const qdb_diagnostics::OperationScope scope(qdb_gridstore::Member("CDBControl::select_stmt"));
    // This control's rows go (its row objects are kept for the run, in case
    // it is the target). When the run ends, both controls drop the row objects
    // they did not reuse, and the target is forgotten, so that a later callback
    // run cannot write into a control that no longer exists.
    struct RunScope {
        RunScope(CDBControl *pRunner, CDBControl *pTarget) : m_pRunner(pRunner)
        {
            m_pRunner->StartReload(m_pRunner->m_nColCount);
            m_pFillTarget = pTarget;
        }
        // Runs on each way out, early returns included. After a bad_alloc it has already run when
        // the handler of the function's try block starts, so the handler finds no target set. When
        // the control is its own target, FinishReload is called on it twice.
        ~RunScope()
        {
            if (m_pFillTarget)
                m_pFillTarget->FinishReload();
            m_pFillTarget = nullptr;
            m_pRunner->FinishReload();
        }
        CDBControl *m_pRunner;
    } run(this, pTarget);
    // Set outside the loop below on purpose: a rerun after SQLITE_SCHEMA must not start again at
    // 1, or StoreRow would reload the target and drop the rows it already has.
    first_row = 1;
    // Tested after the run scope has started, so a refused query still clears this control's rows.
    if (!m_pDB) {
        qdb_diagnostics::TellRefusal(qdb_gridstore::kStore, SQLITE_ERROR, "no database file is open", pszSql);
        return SQLITE_ERROR;
    }
    CString refusal;
    // Whatever code the check gives, the caller receives SQLITE_ERROR. The reason is in the
    // refusal text, which is both logged and shown.
    if (qdb_gridstore::CheckOneStatement(m_pDB, pszSql, refusal) != SQLITE_OK) {
        qdb_diagnostics::TellRefusal(qdb_gridstore::kStore, SQLITE_ERROR, refusal, pszSql);
        ShowStop(refusal);
        return SQLITE_ERROR;
    }
    const qdb_diagnostics::StatementTimer timer(qdb_gridstore::kStore, pszSql);
    for (;;) {
        qdb_gridstore::StatementPtr statement;
        int code = qdb_gridstore::Prepare(m_pDB, pszSql, statement);
        // Text holding only blanks or a comment prepares to no statement with SQLITE_OK. It counts
        // as a success without rows.
        if (code != SQLITE_OK || !statement)
            return code;
        sqlite3_stmt *pStatement = statement.get();
        const auto valueAt = [pStatement](int col) {
            // The engine converts numbers to text here. The pointer holds only until the next step
            // or the finalize, so StoreRow has to use it at once.
            return reinterpret_cast<const char *>(sqlite3_column_text(pStatement, col));
        };
        const auto nameAt = [pStatement](int col) { return sqlite3_column_name(pStatement, col); };
        while ((code = sqlite3_step(pStatement)) == SQLITE_ROW) {
            StoreRow(sqlite3_column_count(pStatement), valueAt, nameAt);
            ++first_row;
        }
        if (code != SQLITE_DONE) {
            qdb_gridstore::TellStepFailure(m_pDB, code, pszSql);
            return code;
        }
        // release() gives up ownership first, so that the statement is finalized once, here, where
        // the code can be read, and not again by the smart pointer.
        code = sqlite3_finalize(statement.release());
        // A schema changed under the statement: run it again, continuing the row count.
        if (code != SQLITE_SCHEMA)
            return code;
    }
} catch (const std::bad_alloc &) {
    return qdb_gridstore::ReportNoMemory();
}

// The sqlite3_exec form of the row loop in select_stmt. pCount may be null; otherwise it points to
// an int that counts the rows. Returning nonzero makes the engine stop and report SQLITE_ABORT.
int CDBControl::select_callback(void *pCount, int nCols, char **ppValues, char **ppNames)
{
    if (pCount)
        ++*static_cast<int *>(pCount);
    try {
        StoreRow(
            nCols, [ppValues](int col) { return ppValues[col]; }, [ppNames](int col) { return ppNames[col]; });
    } catch (const std::bad_alloc &) {
        g_callbackOutOfMemory = true;
        return 1;
    }
    ++first_row;
    return 0;
}

// Takes the wanted field from the first row only; later rows are merely counted. With three
// matching rows the counter ends at 3 and m_szFindData holds the first row's value.
int CDBControl::select_callback_onlyone(void *pCount, int nCols, char **ppValues, char **ppNames)
{
    if (pCount)
        ++*static_cast<int *>(pCount);
    if (first_row == 1) {
        m_szFieldNameArrayForSearch.RemoveAll();
        for (int col = 0; col < nCols; ++col) {
            // The comparison is exact, so "Name" does not find a column called "name", although
            // SQL itself ignores case there. Without a match m_szFindData stays empty.
            if (std::strcmp(ppNames[col], m_szFindField) == 0) {
                try {
                    if (m_szFindData.IsEmpty())
                        m_szFindData = ppValues[col] ? ppValues[col] : "";
                } catch (const std::bad_alloc &) {
                    g_callbackOutOfMemory = true;
                    return 1;
                }
                break;
            }
        }
    }
    ++first_row;
    return 0;
}

// Loads a whole table. A null pTarget is allowed: the query still runs and clears this control's
// rows, but no row is stored. The table and order field go into the SQL as given.
int CDBControl::GetDBDataAll(CDBControl *pTarget, CString strTable, long nOrder, CString strOrderField)
try {
    const qdb_diagnostics::OperationScope scope(qdb_gridstore::Member("CDBControl::GetDBDataAll"));
    const CString sql = "select * from " + strTable + OrderClause(nOrder, strOrderField);
    return select_stmt(m_pDB, sql, pTarget);
} catch (const std::bad_alloc &) {
    return qdb_gridstore::ReportNoMemory();
}

// Fills this control with the rows whose strField equals strValue or, with bPrefix, begins with
// it. The % is added before the value is made a literal, so it ends up inside the quotes.
int CDBControl::FindDBData(CString strTable, CString strField, CString strValue, long nOrder, CString strOrderField,
                           int bPrefix)
try {
    const qdb_diagnostics::OperationScope scope(qdb_gridstore::Member("CDBControl::FindDBData"));
    if (strOrderField.IsEmpty())
        strOrderField = strField;
    // In the prefix form the value's own % and _ keep their pattern meaning.
    const CString condition = bPrefix ? " LIKE(" + qdb_sqltext::SqlLiteral(strValue + "%") + ") "
                                      : " =" + qdb_sqltext::SqlLiteral(strValue) + " ";
    CString order;
    // Unlike OrderClause, each nonzero order sorts here: 1 ascending, 2 or 3 or -1 descending.
    // Only 0 leaves the clause out.
    if (nOrder != 0)
        order.Format(" ORDER BY [%s] %s ", static_cast<const char *>(strOrderField), nOrder == 1 ? "ASC" : "DESC");
    CString sql;
    sql.Format(" SELECT * FROM [%s] WHERE [%s]%s %s ", static_cast<const char *>(strTable),
               static_cast<const char *>(strField), static_cast<const char *>(condition),
               static_cast<const char *>(order));
    return select_stmt(m_pDB, sql, this);
} catch (const std::bad_alloc &) {
    return qdb_gridstore::ReportNoMemory();
}

// Leaves strResult untouched on failure. SQLITE_OK with an empty result can mean no row, no such
// column, an SQL NULL or empty text.
int CDBControl::select_stmt_onedata(sqlite3 *pDB, const char *pszSql, CString strField, CString &strResult)
try {
    const qdb_diagnostics::OperationScope scope(qdb_gridstore::Member("CDBControl::select_stmt_onedata"));
    SetRowCount(0);
    m_szFindField = strField;
    // Emptied before the query, so that a search without a match does not return the value of the
    // previous one.
    m_szFindData.Empty();
    first_row = 1;
    int rows = 0;
    CString message;
    g_callbackOutOfMemory = false;
    const int code = Exec(pDB, pszSql, select_callback_onlyone, &rows, message);
    // Tested before the code, because a callback that stops the engine also makes Exec fail, and
    // lack of memory would then be shown as an SQL error. The exchange clears the flag for the
    // next run.
    if (std::exchange(g_callbackOutOfMemory, false))
        return qdb_gridstore::ReportNoMemory();
    if (code != SQLITE_OK) {
        CString text;
        text.Format("Error in select statement %s [%s].\n", pszSql, static_cast<const char *>(message));
        ShowStop(text);
        return code;
    }
    strResult = m_szFindData;
    return SQLITE_OK;
} catch (const std::bad_alloc &) {
    return qdb_gridstore::ReportNoMemory();
}

CString CDBControl::GetDataOnFindDB(CString strTable, CString strKeyField, CString strKeyValue, CString strWantedField,
                                    long nOrder, CString strOrderField)
try {
    const qdb_diagnostics::OperationScope scope(qdb_gridstore::Member("CDBControl::GetDataOnFindDB"));
    const CString sql = "select * from " + strTable + " where " + strKeyField + " = " +
                        qdb_sqltext::SqlLiteral(strKeyValue) + OrderClause(nOrder, strOrderField);
    CString scratch;
    select_stmt_onedata(m_pDB, sql, strWantedField, scratch);
    // The code of the search is not passed on, so an empty string may stand for no match as well
    // as for a failure.
    return m_szFindData;
} catch (const std::bad_alloc &) {
    qdb_gridstore::ReportNoMemory();
    return CString();
}

// Rows the SQL produces are dropped, since no callback is given. strError is written only on
// failure; on success it keeps what the caller had in it.
int CDBControl::RunQueryDirect(CString strSql, CString &strError, int bShowMessage)
try {
    const qdb_diagnostics::OperationScope scope(qdb_gridstore::Member("CDBControl::RunQueryDirect"));
    CString message;
    // The caller's SQL text: every statement in it runs.
    const int code = Exec(m_pDB, strSql, nullptr, nullptr, message, qdb_gridstore::Run::everyStatement);
    if (code != SQLITE_OK) {
        if (bShowMessage)
            ShowStop(message);
        strError = message;
    }
    return code;
} catch (const std::bad_alloc &) {
    return qdb_gridstore::ReportNoMemory();
}

int CDBControl::RunQueryDirectEx(CString strSql, CDBControl *pTarget, int)
try {
    const qdb_diagnostics::OperationScope scope(qdb_gridstore::Member("CDBControl::RunQueryDirectEx"));
    // Refused before select_stmt is entered, so this control's rows survive, and a null target is
    // an error here though select_stmt accepts one.
    if (!m_pDB || !pTarget) {
        qdb_diagnostics::TellRefusal(qdb_gridstore::kStore, SQLITE_ERROR,
                                     m_pDB ? "the target control is NULL" : "no database file is open", strSql);
        return SQLITE_ERROR;
    }
    return select_stmt(m_pDB, strSql, pTarget);
} catch (const std::bad_alloc &) {
    return qdb_gridstore::ReportNoMemory();
}
