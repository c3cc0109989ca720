#pragma once

#include "qdb/embedded/exception.h"
#include "qdb/export.h"
#include "qdb/host/collections.h"
#include "qdb/host/string.h"

/// @file
/// CQDBQuery, the statement builder.

/// One recorded search condition of a CQDBQuery.
struct QDBCONDITION_ITEM {
    CString strField;    ///< the field's name
    CString strValue;    ///< the value, as given
    CString strOperator; ///< trimmed
    CString strLink;     ///< trimmed
};

/// CQDBQuery: builds the text of simple INSERT, UPDATE, DELETE and SELECT
/// statements for one table from field name/value pairs, and the "?" lists of
/// prepared statements. It never touches a database; the caller runs the text.
///
/// Fields are walked in the framework string map's own hash order, never in
/// the order of addition; names and values always come from the same walk, so
/// the n-th name belongs to the n-th value. Conditions and sort orders are
/// validated and recorded but not written into the statements.
///
/// Table and field names are pasted into the text unchanged; values are written
/// as SQL string literals. Misuse raises CQDBException * with code -1 and an
/// empty message. A builder owns its maps, is not copied, and is used by one
/// thread at a time.
///
/// @code
/// CQDBQuery query("parts");
/// query.AddField("name", "bolt");
/// query.AddField("weight", "0.012");
/// db.ExecCommand(query.GetSQL(0)); // " INSERT INTO [parts](weight,name) VALUES('0.012','bolt') "
/// @endcode
class QDB_EXPORT CQDBQuery {
public:
    /// A builder for the named table, without fields.
    explicit CQDBQuery(CString table = CString());
    /// Frees the maps.
    ~CQDBQuery();
    /// @{
    /// Not copyable.
    CQDBQuery(const CQDBQuery &) = delete;
    CQDBQuery &operator=(const CQDBQuery &) = delete;
    /// @}

    /// Empties the fields, conditions and orders; an empty name keeps the table.
    void Reset(CString table = CString());
    /// Stores value under the trimmed name (the value is kept as given); a
    /// name that trims to nothing raises -1. A present name gets the new value.
    void AddField(CString name, CString value);
    /// Starts a new filling with these names, each with an empty value.
    void SetFields(const CStringArray &names);
    /// Starts a new filling; a name beyond the end of values gets an empty value.
    void SetFields(const CStringArray &names, const CStringArray &values);
    /// Adds every pair of map to the fields already present.
    void SetFields(const CMapStringToString &map);
    /// The names (bNames true) or the values, in field order (out is emptied first).
    void GetFields(CStringArray &out, bool bNames) const;

    /// Records one condition per field. Refuses (-1) an empty field, an
    /// operator other than = != <> >= <= > < "IS NOT NULL" "IS NULL", and a
    /// link word other than AND, OR, NOT (letter case and surrounding blanks
    /// do not matter).
    void AddCondition(CString field, CString value, CString op, CString link);
    /// Records one sort direction per field; an empty field is ignored.
    void AddOrder(CString field, bool bAscending);

    /// The statement of kind 0 INSERT, 1 UPDATE, 2 DELETE, 3 SELECT, beginning
    /// and ending with a blank. Raises -1 for another kind, for a builder
    /// without fields, and for an UPDATE or DELETE while a condition is
    /// recorded (it would otherwise reach every row of the table). The DELETE
    /// is the Windows library's text, " DELETE names FROM [T] ", which the
    /// embedded engine does not accept.
    CString GetSQL(unsigned int nKind) const;

    /// name,name,... or 'value','value',... ("" without fields).
    CString MakeFieldString(bool bNames) const;
    /// name='value',... ("" without fields).
    CString MakeFieldEqualString() const;
    /// ?,?,... nCount times, or once per field when nCount is 0.
    CString MakeBindString(unsigned int nCount) const;
    /// name=?,name=?,... ("" without fields).
    CString MakeBindValueString() const;

private:
    CString m_strTable;
    CMapStringToString m_mapFields;
    CMap<CString, LPCTSTR, QDBCONDITION_ITEM, const QDBCONDITION_ITEM &> m_mapConditions;
    CMap<CString, LPCTSTR, bool, bool> m_mapOrders;
};
