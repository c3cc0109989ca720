#include "qdb/querybuilder/query.h"

#include "embedded/raise.h"
#include "embedded/sql_literal.h"

namespace {

// Every misuse of the builder is reported alike: code -1, no message.
[[noreturn]] void RaiseMisuse()
{
    qdb_embedded::RaiseQDB(-1);
}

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

} // namespace

CQDBQuery::CQDBQuery(CString table) : m_strTable(std::move(table)) {}

CQDBQuery::~CQDBQuery() = default;

void CQDBQuery::Reset(CString table)
{
    if (!table.IsEmpty())
        m_strTable = std::move(table);
    m_mapFields.RemoveAll();
    m_mapConditions.RemoveAll();
    m_mapOrders.RemoveAll();
}

void CQDBQuery::AddField(CString name, CString value)
{
    name.Trim();
    if (name.IsEmpty())
        RaiseMisuse();
    m_mapFields[name] = value;
}

void CQDBQuery::SetFields(const CStringArray &names)
{
    SetFields(names, CStringArray());
}

void CQDBQuery::SetFields(const CStringArray &names, const CStringArray &values)
{
    Reset(CString());
    const CString noValue;
    for (int i = 0; i < names.GetSize(); ++i)
        AddField(names[i], i < values.GetSize() ? values[i] : noValue);
}

void CQDBQuery::SetFields(const CMapStringToString &map)
{
    CString name, value;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        map.GetNextAssoc(pos, name, value);
        AddField(name, value);
    }
}

void CQDBQuery::GetFields(CStringArray &out, bool bNames) const
{
    out.RemoveAll();
    CString name, value;
    for (POSITION pos = m_mapFields.GetStartPosition(); pos;) {
        m_mapFields.GetNextAssoc(pos, name, value);
        out.Add(bNames ? name : value);
    }
}

void CQDBQuery::AddCondition(CString field, CString value, CString op, CString link)
{
    if (field.IsEmpty())
        RaiseMisuse();
    op.Trim();
    if (!IsOneOfNoCase(op, kOperators))
        RaiseMisuse();
    link.Trim();
    if (!IsOneOfNoCase(link, kLinkWords))
        RaiseMisuse();
    QDBCONDITION_ITEM &item = m_mapConditions[field];
    item.strField = field;
    item.strValue = value;
    item.strOperator = op;
    item.strLink = link;
}

void CQDBQuery::AddOrder(CString field, bool bAscending)
{
    if (!field.IsEmpty())
        m_mapOrders[field] = bAscending;
}

CString CQDBQuery::GetSQL(unsigned int nKind) const
{
    // Recorded conditions are not written into the text, so an UPDATE or a
    // DELETE would reach every row instead of the ones the caller chose.
    const bool bWritesRows = nKind == 1 || nKind == 2;
    if (bWritesRows && !m_mapConditions.IsEmpty())
        RaiseMisuse();

    CString sql;
    switch (nKind) {
    case 0: sql = CreateInsertSQL(); break;
    case 1: sql = CreateUpdateSQL(); break;
    case 2: sql = CreateDeleteSQL(); break;
    case 3: sql = CreateSelectSQL(); break;
    default: break;
    }
    if (sql.IsEmpty())
        RaiseMisuse();
    return sql;
}

// Names are never empty (AddField refuses them), so every list with a field
// is complete.
CString CQDBQuery::MakeFieldString(bool bNames) const
{
    CString list, name, value;
    for (POSITION pos = m_mapFields.GetStartPosition(); pos;) {
        m_mapFields.GetNextAssoc(pos, name, value);
        if (!list.IsEmpty())
            list += ',';
        if (bNames)
            list += name;
        else
            qdb_embedded::AppendSqlLiteral(list, value);
    }
    return list;
}

CString CQDBQuery::MakeFieldEqualString() const
{
    CString list, name, value;
    for (POSITION pos = m_mapFields.GetStartPosition(); pos;) {
        m_mapFields.GetNextAssoc(pos, name, value);
        if (!list.IsEmpty())
            list += ',';
        list += name;
        list += '=';
        qdb_embedded::AppendSqlLiteral(list, value);
    }
    return list;
}

CString CQDBQuery::MakeBindString(unsigned int nCount) const
{
    const unsigned int n = nCount ? nCount : static_cast<unsigned int>(m_mapFields.GetCount());
    CString list;
    for (unsigned int i = 0; i < n; ++i)
        list += i ? ",?" : "?";
    return list;
}

CString CQDBQuery::MakeBindValueString() const
{
    CString list, name, value;
    for (POSITION pos = m_mapFields.GetStartPosition(); pos;) {
        m_mapFields.GetNextAssoc(pos, name, value);
        if (!list.IsEmpty())
            list += ',';
        list += name;
        list += "=?";
    }
    return list;
}

CString CQDBQuery::CreateInsertSQL() const
{
    const CString names = MakeFieldString(true);
    const CString values = MakeFieldString(false);
    CString sql;
    if (!names.IsEmpty() && !values.IsEmpty())
        sql.Format(" INSERT INTO [%s](%s) VALUES(%s) ", m_strTable.GetString(), names.GetString(), values.GetString());
    return sql;
}

CString CQDBQuery::CreateUpdateSQL() const
{
    const CString pairs = MakeFieldEqualString();
    CString sql;
    if (!pairs.IsEmpty())
        sql.Format(" UPDATE [%s] SET %s ", m_strTable.GetString(), pairs.GetString());
    return sql;
}

CString CQDBQuery::CreateDeleteSQL() const
{
    const CString names = MakeFieldString(true);
    CString sql;
    if (!names.IsEmpty())
        sql.Format(" DELETE %s FROM [%s] ", names.GetString(), m_strTable.GetString());
    return sql;
}

CString CQDBQuery::CreateSelectSQL() const
{
    const CString names = MakeFieldString(true);
    CString sql;
    if (!names.IsEmpty())
        sql.Format(" SELECT %s FROM [%s] ", names.GetString(), m_strTable.GetString());
    return sql;
}
