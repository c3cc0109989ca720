/*
 * Collects a table name, fields with values, conditions and sort orders, and turns the table and
 * fields into INSERT, UPDATE, DELETE or SELECT text. Every field list goes through JoinFields,
 * which walks the one field map, so names, values and placeholders line up by position as long as
 * no field is added or removed in between. Values enter the text as quoted literals from
 * AppendSqlLiteral, or stay out of it as "?" placeholders. Misuse and lack of memory both leave as
 * exceptions raised by the qdb_embedded helpers.
 */
#include "qdb/querybuilder/query.h"

#include <new>

#include "embedded/raise.h"
#include "sqltext/literal.h"

namespace {

// Every misuse of the builder is raised alike: code -1, no message, and the
// reason for the exception's detail and the diagnostics handler.
[[noreturn]] void RaiseMisuse(const char *operation, const char *reason)
{
    qdb_embedded::RaiseRefusal({QDBDIAG_QUERYBUILDER, operation}, -1, nullptr, reason);
}

// The list ends at its null pointer; an array without one would be read past its end. Only the
// whole word matches: "and" finds "AND", "AND NOT" finds nothing.
bool IsOneOfNoCase(const CString &word, const char *const *list)
{
    for (; *list; ++list) {
        if (word.CompareNoCase(*list) == 0)
            return true;
    }
    return false;
}

const char *const kOperators[] = {"=", "!=", "<>", ">=", "<=", ">", "<", "IS NOT NULL", "IS NULL", nullptr};
const char *const kLinkWords[] = {"AND", "OR", "NOT", nullptr};

// One piece per field, in field order, joined by ","; "" without fields.
// Names are never empty (AddField refuses them), so no list is ever cut short.
template <class AppendPiece> CString JoinFields(const CMapStringToString &fields, AppendPiece appendPiece)
{
    CString list, name, value;
    for (POSITION pos = fields.GetStartPosition(); pos;) {
        fields.GetNextAssoc(pos, name, value);
        // The comma depends on text already in the list, not on a counter, so each piece must
        // append something. An empty value still appends '' and keeps its place in the value list.
        if (!list.IsEmpty())
            list += ',';
        appendPiece(list, name, value);
    }
    return list;
}

} // namespace

CQDBQuery::CQDBQuery(CString table) : m_strTable(std::move(table)) {}

CQDBQuery::~CQDBQuery() = default;

void CQDBQuery::Reset(CString table)
{
    // An empty name means "keep the current table", which SetFields relies on; the three maps are
    // cleared either way.
    if (!table.IsEmpty())
        m_strTable = std::move(table);
    m_mapFields.RemoveAll();
    m_mapConditions.RemoveAll();
    m_mapOrders.RemoveAll();
}

void CQDBQuery::AddField(CString name, CString value)
try {
    name.Trim();
    if (name.IsEmpty())
        RaiseMisuse("CQDBQuery::AddField", "the field name is empty");
    // Assignment replaces the value of a name added before, so " ID " after "ID" updates one
    // column instead of listing it twice.
    m_mapFields[name] = value;
} catch (const std::bad_alloc &) {
    // Only bad_alloc is translated here; the exception from RaiseMisuse passes through.
    qdb_embedded::RaiseNoMemory();
}

void CQDBQuery::SetFields(const CStringArray &names) { SetFields(names, CStringArray()); }

void CQDBQuery::SetFields(const CStringArray &names, const CStringArray &values)
try {
    // Earlier conditions and orders go too, not just the fields. If a name is refused further
    // down, the old fields are already gone and the names before it stay added.
    Reset(CString());
    const CString noValue;
    // Values pair with names by index: names A, B, C with values 1, 2 leave C empty, and surplus
    // values are ignored.
    for (int i = 0; i < names.GetSize(); ++i)
        AddField(names[i], i < values.GetSize() ? values[i] : noValue);
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

// Unlike the array overloads this one does not call Reset: it merges into the fields already held
// and leaves table, conditions and orders alone.
void CQDBQuery::SetFields(const CMapStringToString &map)
try {
    CString name, value;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        map.GetNextAssoc(pos, name, value);
        AddField(name, value);
    }
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

void CQDBQuery::GetFields(CStringArray &out, bool bNames) const
try {
    // The previous content of out is dropped. Two calls, one for names and one for values, match
    // index by index if the fields do not change between them.
    out.RemoveAll();
    CString name, value;
    for (POSITION pos = m_mapFields.GetStartPosition(); pos;) {
        m_mapFields.GetNextAssoc(pos, name, value);
        out.Add(bNames ? name : value);
    }
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

void CQDBQuery::AddCondition(CString field, CString value, CString op, CString link)
try {
    if (field.IsEmpty())
        RaiseMisuse("CQDBQuery::AddCondition", "the field name is empty");
    op.Trim();
    if (!IsOneOfNoCase(op, kOperators))
        RaiseMisuse("CQDBQuery::AddCondition", "the operator is not one the builder writes");
    link.Trim();
    if (!IsOneOfNoCase(link, kLinkWords))
        RaiseMisuse("CQDBQuery::AddCondition", "the link word is not AND, OR or NOT");
    // The map is touched only after all checks, so a refused condition leaves no half-filled item.
    // The field is the key: a second condition on it replaces the first.
    QDBCONDITION_ITEM &item = m_mapConditions[field];
    item.strField = field;
    item.strValue = value;
    item.strOperator = op;
    item.strLink = link;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

void CQDBQuery::AddOrder(CString field, bool bAscending)
try {
    if (!field.IsEmpty())
        m_mapOrders[field] = bAscending;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

CString CQDBQuery::GetSQL(unsigned int nKind) const
try {
    // Recorded conditions are not written into the text, so an UPDATE or a
    // DELETE would reach every row instead of the ones the caller chose.
    const bool bWritesRows = nKind == 1 || nKind == 2;
    if (bWritesRows && !m_mapConditions.IsEmpty())
        RaiseMisuse("CQDBQuery::GetSQL", "an UPDATE or DELETE would not write the recorded conditions");
    // Every list of a statement is empty exactly when there are no fields.
    if (nKind > 3)
        RaiseMisuse("CQDBQuery::GetSQL", "the statement kind is not 0 to 3");
    // This holds for DELETE as well, since its text lists the field names too.
    if (m_mapFields.IsEmpty())
        RaiseMisuse("CQDBQuery::GetSQL", "no field has been added");

    const char *table = m_strTable.GetString();
    CString sql;
    switch (nKind) {
    case 0:
        // With fields A=1 and B=x, walked in that order, this gives INSERT INTO [T](A,B)
        // VALUES('1','x'); numbers are quoted like any other value.
        sql.Format(" INSERT INTO [%s](%s) VALUES(%s) ", table, MakeFieldString(true).GetString(),
                   MakeFieldString(false).GetString());
        break;
    case 1: sql.Format(" UPDATE [%s] SET %s ", table, MakeFieldEqualString().GetString()); break;
    case 2: sql.Format(" DELETE %s FROM [%s] ", MakeFieldString(true).GetString(), table); break;
    // Only kind 3 arrives here, because larger kinds were refused above.
    default: sql.Format(" SELECT %s FROM [%s] ", MakeFieldString(true).GetString(), table); break;
    }
    return sql;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

CString CQDBQuery::MakeFieldString(bool bNames) const
try {
    return JoinFields(m_mapFields, [bNames](CString &list, const CString &name, const CString &value) {
        if (bNames)
            list += name;
        else
            qdb_sqltext::AppendSqlLiteral(list, value);
    });
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

CString CQDBQuery::MakeFieldEqualString() const
try {
    return JoinFields(m_mapFields, [](CString &list, const CString &name, const CString &value) {
        list += name;
        list += '=';
        qdb_sqltext::AppendSqlLiteral(list, value);
    });
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

CString CQDBQuery::MakeBindString(unsigned int nCount) const
try {
    // Zero asks for one placeholder per field; a count of 3 gives "?,?,?" whatever fields are
    // held.
    const unsigned int n = nCount ? nCount : static_cast<unsigned int>(m_mapFields.GetCount());
    CString list;
    for (unsigned int i = 0; i < n; ++i)
        list += i ? ",?" : "?";
    return list;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

CString CQDBQuery::MakeBindValueString() const
try {
    return JoinFields(m_mapFields, [](CString &list, const CString &name, const CString &) {
        list += name;
        list += "=?";
    });
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}
