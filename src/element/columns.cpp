#include "value_text.h"
#include "qdb/element.h"
#include "qdb/host/dao.h"
#include "qdb/odbc.h"

void CDBBind::_GetColumnInfo(std::vector<stColumnINFO> &vecColumnInfo)
{
    CDaoDatabase database;
    CDaoTableDef tableDef(&database);
    try {
        database.Open(m_strDBPath, FALSE, FALSE, "");
        tableDef.Open(m_strTableName);
        const short nFieldCount = tableDef.GetFieldCount();
        for (short i = 0; i < nFieldCount; ++i) {
            CDaoFieldInfo info;
            tableDef.GetFieldInfo(i, info, AFX_DAO_ALL_INFO);
            stColumnINFO column{info.m_bRequired, info.m_strName, info.m_nType,
                                static_cast<unsigned char>(info.m_nOrdinalPosition & 0xFF)};
            column.strName.MakeUpper();
            vecColumnInfo.push_back(column);
        }
    } catch (CException *e) {
        // Not reported: the list keeps what was read, and registrations for
        // the columns it lacks fail.
        e->Delete();
        tableDef.Close();
        database.Close();
    }
}

const stColumnINFO *CDBBind::_FindColumn(unsigned char nColumnIndex) const
{
    for (const stColumnINFO &column : m_vecColumnInfo)
        if (column.nColumnIndex == nColumnIndex)
            return &column;
    return nullptr;
}

int CDBBind::_IsValidColumn(CString strColumn)
{
    unsigned char nColumnIndex = 0;
    return _GetColunmIndex(strColumn, nColumnIndex);
}

int CDBBind::_IsValidColumn(unsigned char nColumnIndex) { return _FindColumn(nColumnIndex) != nullptr; }

int CDBBind::_GetColunmIndex(CString strColumn, unsigned char &nColumnIndex)
{
    if (strColumn.IsEmpty())
        return FALSE;
    strColumn.MakeUpper();
    for (const stColumnINFO &column : m_vecColumnInfo) {
        if (column.strName == strColumn) {
            nColumnIndex = column.nColumnIndex;
            return TRUE;
        }
    }
    return FALSE;
}

int CDBBind::_GetColumnName(unsigned char nColumnIndex, CString &strName)
{
    const stColumnINFO *column = _FindColumn(nColumnIndex);
    if (!column)
        return FALSE;
    strName = column->strName;
    return TRUE;
}

int CDBBind::_GetColumnDataType(unsigned char nColumnIndex, const void *pData, CString &strValue)
{
    const stColumnINFO *column = _FindColumn(nColumnIndex);
    if (!column)
        return FALSE;
    if (!pData)
        throw cNullReference("CDBBind::_GetColumnDataType");
    const qdb_element::LiteralStyle style =
        m_bBackslashEscapes ? qdb_element::LiteralStyle::backslashEscapes : qdb_element::LiteralStyle::standard;
    return qdb_element::RenderValue(column->nType, *static_cast<const CString *>(pData), style, strValue);
}

int CDBBind::_GetPKAutoIncreaseValue(unsigned char nColumnIndex, CString &strValue)
{
    CString strName;
    if (!_GetColumnName(nColumnIndex, strName))
        return FALSE;
    if (strName != m_strPKName || m_bPKAutoIncrease != 1)
        return TRUE;
    CDBRs rs;
    rs.SetConnection(m_pDBConn.get());
    CString strSQL;
    strSQL.Format("Select Max(%s) + 1 from %s ", static_cast<const char *>(m_strPKName),
                  static_cast<const char *>(m_strTableName));
    // An empty table gives NULL, which leaves the preset 0; a failed query
    // leaves the element's own value.
    if (rs.Execute(strSQL) && rs.Fetch()) {
        int nKey = 0;
        rs.GetValue(1, nKey);
        strValue.Format("%d", nKey);
    }
    return TRUE;
}

int CDBBind::_ReadsBackslashEscapes()
{
    if (!m_pDBConn->IsConnected())
        return FALSE;
    CDBRs rs(m_pDBConn.get());
    // The literal '\\' holds one character where a backslash escapes, two elsewhere.
    if (!rs.Execute("Select Length('\\\\')") || !rs.Fetch())
        return FALSE;
    int nLength = 0;
    rs.GetValue(1, nLength);
    return nLength == 1;
}
