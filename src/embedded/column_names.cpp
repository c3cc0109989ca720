/*
 * Finds a result column by name from a stored copy of the statement's column names. Search reads
 * the names again when the statement, column count, code page or recompile count differs, then
 * tries the expected column and last scans all in order. Both ways give the first of several equal
 * names.
 */
#include "column_names.h"

#include <cstring>

#include <sqlite3.h>

#include "host/compare.h"
#include "host/text_convert.h"

void CQDBRecordSet::ColumnNames::Read(sqlite3_stmt *stmt, int fieldCount, int reprepared, unsigned codePage)
{
    m_pStmt = stmt;
    m_nFieldCount = fieldCount;
    m_nReprepared = reprepared;
    m_nCodePage = codePage;
    m_nNext = 0;
    m_columns.assign(static_cast<size_t>(fieldCount), Column{std::string(), -1});
    for (int i = 0; i < fieldCount; ++i) {
        const char *name = sqlite3_column_name(stmt, i);
        if (name == nullptr)
            continue;
        Column &column = m_columns[static_cast<size_t>(i)];
        column.name = name;
        column.first = i;
        // For columns ID, NAME, id the third gets first = 0. Testing earlier.first == j skips
        // nameless columns and repeats.
        for (int j = 0; j < i; ++j) {
            const Column &earlier = m_columns[static_cast<size_t>(j)];
            if (earlier.first == j && qdb_host::EqualNoCase(earlier.name.c_str(), name)) {
                column.first = j;
                break;
            }
        }
    }
}

int CQDBRecordSet::ColumnNames::Search(sqlite3_stmt *stmt, int fieldCount, const CString &name)
{
    const unsigned codePage = qdb_host::AnsiCodePageGeneration();
    if (stmt != m_pStmt || fieldCount != m_nFieldCount || codePage != m_nCodePage ||
        m_nStepReprepared != m_nReprepared) {
        // Read stores this same count as m_nReprepared, so the repeated IndexOf finds the two
        // equal and does not read again on their account.
        const int reprepared = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
        m_nStepReprepared = reprepared;
        Read(stmt, fieldCount, reprepared, codePage);
        return IndexOf(stmt, fieldCount, name);
    }
    const char *text = name.GetString();
    if (m_nNext < fieldCount) {
        const Column &column = m_columns[static_cast<size_t>(m_nNext)];
        if (column.first >= 0 && qdb_host::EqualNoCase(text, column.name.c_str())) {
            // The guess moves on from the column matched, not from the index returned, so reading
            // in order keeps its pace past repeated names.
            m_nNext = m_nNext + 1 < fieldCount ? m_nNext + 1 : 0;
            return column.first;
        }
    }
    for (int i = 0; i < fieldCount; ++i) {
        const Column &column = m_columns[static_cast<size_t>(i)];
        if (column.first >= 0 && qdb_host::EqualNoCase(text, column.name.c_str())) {
            m_nNext = i + 1 < fieldCount ? i + 1 : 0;
            return i;
        }
    }
    return -1;
}
