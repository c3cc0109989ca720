#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/text_convert.h"
#include "qdb/embedded/recordset.h"

struct sqlite3_stmt;

// The names of a cursor's result columns, for its reads by name
// (CQDBRecordSet::GetFieldIndex). Made on the cursor's first read by name,
// kept while the statement, its columns (a step may make the engine compile
// it again: the cursor tells after each step) and the ANSI code page (which decides how letters and double-byte
// characters compare) stay the same, and handed over with the statement.
//
// A look-up first tries the column after the one found last, as a row read
// column by column by name asks for them in order: when the name equals that
// column's, the answer is the first column whose name equals it (kept for
// each column). Otherwise the columns are compared in order, as before.
// Hidden explicitly: a nested class takes its enclosing class's visibility.
struct __attribute__((visibility("hidden"))) CQDBRecordSet::ColumnNames {
    // The index of the first column of stmt (fieldCount columns) whose name
    // equals name without regard to the case of single-byte letters; -1 when
    // none does. name is not empty. Inline: the expected column written as
    // the engine reports it (the common look-up) is answered here.
    int IndexOf(sqlite3_stmt *stmt, int fieldCount, const CString &name)
    {
        if (stmt == m_pStmt && fieldCount == m_nFieldCount && m_nStepReprepared == m_nReprepared &&
            qdb_host::AnsiCodePageGeneration() == m_nCodePage && m_nNext < fieldCount) {
            const Column &column = m_columns[static_cast<size_t>(m_nNext)];
            if (column.first >= 0 && SameText(column.name, name.GetString())) {
                m_nNext = m_nNext + 1 < fieldCount ? m_nNext + 1 : 0;
                return column.first;
            }
        }
        return Search(stmt, fieldCount, name);
    }
    // The statement stepped: reprepared is how often the engine has compiled
    // it again so far (SQLITE_STMTSTATUS_REPREPARE).
    void NoteStep(int reprepared) { m_nStepReprepared = reprepared; }

private:
    struct Column {
        std::string name;
        int first; // the first column whose name equals this one's; -1: the engine gave no name
    };

    // The two names are the same bytes (name read as a C string). Both are
    // strings' texts, whose room is at least 16 bytes: a name shorter than
    // eight bytes is compared as one word, its terminator included.
    static bool SameText(const std::string &column, const char *name)
    {
        const size_t length = column.size();
        if (length < 8) {
            uint64_t ours, theirs;
            std::memcpy(&ours, column.c_str(), sizeof ours);
            std::memcpy(&theirs, name, sizeof theirs);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            const uint64_t kept = ~uint64_t{0} << (8 * (7 - length)); // the name and its terminator
#else
            const uint64_t kept = ~uint64_t{0} >> (8 * (7 - length));
#endif
            return ((ours ^ theirs) & kept) == 0;
        }
        for (size_t i = 0; i < length; ++i)
            if (column[i] != name[i])
                return false;
        return name[length] == '\0';
    }
    // IndexOf the long way: the names read again when they may have changed,
    // then compared without regard to case.
    int Search(sqlite3_stmt *stmt, int fieldCount, const CString &name);
    void Read(sqlite3_stmt *stmt, int fieldCount, int reprepared, unsigned codePage);

    sqlite3_stmt *m_pStmt = nullptr;
    int m_nFieldCount = -1;
    int m_nReprepared = -1;     // when the names were read
    int m_nStepReprepared = -1; // after the last step
    unsigned m_nCodePage = 0;
    std::vector<Column> m_columns;
    int m_nNext = 0; // the column to try first
};
