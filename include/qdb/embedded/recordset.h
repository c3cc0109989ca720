#pragma once

#include "qdb/export.h"
#include "qdb/host/string.h"
#include "qdb/host/types.h"

struct sqlite3_stmt;

/// @file
/// CQDBRecordSet, the forward-only cursor of a query.

/// CQDBRecordSet: a forward-only cursor over the rows of one executed query.
///
/// It owns one engine statement, already stepped once by whoever built it
/// (CQDB::ExecQuery, CQDBStatement::ExecQuery), and finalizes it when it is
/// destroyed, assigned over, finalized, or when a step fails. The statement
/// belongs to a CQDB connection, so the cursor must be finished before that
/// connection is closed. Copying transfers the statement: the source is left
/// without one (its flags keep their values). A cursor is used by the thread
/// that uses its connection.
///
/// States: Empty (no statement), On row (a current row), At end (exhausted,
/// statement still held). Every read needs a statement (code -1, "Statement
/// object is NULL.") and a column index within 0 .. GetFieldCount() - 1 (code
/// -1, "Out of range. (Field Index)"); a name that matches no column reads as
/// index -1. Values follow the engine's conversions: NULL reads as 0, 0.0, an
/// empty text or a NULL blob of size 0.
///
/// A walk:
/// @code
/// for (CQDBRecordSet rs = db.ExecQuery("SELECT name FROM parts"); !rs.IsEOF(); rs.MoveNext())
///     names.Add(rs.GetValueText(0));
/// @endcode
class QDB_EXPORT CQDBRecordSet {
public:
    /// Empty: no statement.
    CQDBRecordSet() = default;
    /// Takes ownership of stmt; bEOF tells whether its first step reached the
    /// end. A NULL stmt raises -1 "Statement object is NULL.".
    CQDBRecordSet(sqlite3_stmt *stmt, bool bEOF);
    /// @{
    /// Takes the statement from src, which is left Empty (the target's own
    /// statement is finalized first).
    CQDBRecordSet(const CQDBRecordSet &src);
    CQDBRecordSet &operator=(const CQDBRecordSet &src);
    /// @}
    /// Finalizes the statement, quietly.
    ~CQDBRecordSet();

    /// Releases the statement; raises the engine's code when the last step
    /// failed. Empty afterwards; an Empty cursor does nothing.
    void Finalize();
    /// Steps to the next row (At end after the last); a failed step finalizes
    /// and raises the engine's code. Raises -1 when Empty.
    void MoveNext();
    /// Hands out each row once, the first one included; false at the end.
    /// Write the walk as `while (rs.Fetch()) { ... }`.
    bool Fetch();

    /// Whether the cursor is past its last row (true for a default-constructed cursor).
    bool IsEOF() const { return m_bEOF; }
    /// The number of columns of the result; raises -1 when Empty.
    int GetFieldCount() const;
    /// The engine's column name, in UTF-8 and not converted.
    CString GetFieldName(int nIndex) const;
    /// First column whose name equals name without regard to single-byte letter
    /// case; -1 when none or when name is empty.
    int GetFieldIndex(const CString &name) const;
    /// 1 integer, 2 floating point, 3 text, 4 blob, 5 NULL.
    int GetFieldType(int nIndex) const;
    /// @{
    /// Whether the column of the current row is NULL.
    bool IsFieldNull(int nIndex) const;
    bool IsFieldNull(const CString &name) const;
    /// @}
    /// @{
    /// The column's text up to its first zero byte, converted from UTF-8 to
    /// the ANSI code page.
    CString GetValueText(int nIndex) const;
    CString GetValueText(const CString &name) const;
    /// @}
    /// @{
    /// The column as a 32-bit integer, as the engine converts it.
    int GetValueInt(int nIndex) const;
    int GetValueInt(const CString &name) const;
    /// @}
    /// @{
    /// The column as a 64-bit integer, as the engine converts it.
    __int64 GetValueInt64(int nIndex) const;
    __int64 GetValueInt64(const CString &name) const;
    /// @}
    /// @{
    /// The column as a double, as the engine converts it.
    double GetValueDouble(int nIndex) const;
    double GetValueDouble(const CString &name) const;
    /// @}
    /// @{
    /// Stores the byte count in nSize and returns the engine's bytes, valid until
    /// the cursor moves or is finalized.
    const void *GetValueBlob(int nIndex, int &nSize) const;
    const void *GetValueBlob(const CString &name, int &nSize) const;
    /// @}

private:
    void CheckStmt() const;
    void CopyObject(const CQDBRecordSet &src);

    // Mutable because copying from a cursor takes its statement away.
    mutable sqlite3_stmt *m_pStmt = nullptr;
    bool m_bFetched = false;
    bool m_bEOF = true;
    // The statement's column count, read after each step (only a step can
    // change it, by compiling the statement again): every read checks its
    // index against it.
    int m_nFieldCount = 0;
};
