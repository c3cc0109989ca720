#include <new>

#include "failure.h"
#include "odbc/dbms_name.h"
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
    } catch (const std::bad_alloc &) {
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
        return -1;
    // A data source that cannot answer is a possibility this question allows for.
    const qdb_diagnostics::QuietScope probe;
    CDBRs rs(m_pDBConn.get());
    // The literal '\\' holds one character where a backslash escapes, two elsewhere.
    int nLength = 0;
    if (!rs.Execute("Select Length('\\\\')") || !rs.Fetch() || !rs.GetValue(1, nLength))
        return -1;
    return nLength == 1 ? TRUE : nLength == 2 ? FALSE : -1;
}

int CDBBind::_PrepareSession()
{
    // MariaDB and MySQL read backslash escapes unless told otherwise. No way
    // of doubling them is right for every server: the trail byte of a
    // double-byte character (0x5C in Shift-JIS) is a backslash to a server
    // that reads another encoding and none to one that reads the same. So the
    // session is told to read none (the server reports that to the driver,
    // whose own escaping follows), asked again before every batch because a
    // reconnect of the driver starts a session with the server's defaults.
    const CString strDBMS = qdb_odbc::DbmsName(*m_pDBConn);
    if (strDBMS.CompareNoCase("MariaDB") != 0 && strDBMS.CompareNoCase("MySQL") != 0)
        return TRUE;
    int bEscapes = _ReadsBackslashEscapes();
    if (bEscapes == TRUE) {
        CDBRs rs(m_pDBConn.get());
        rs.Execute("SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), 'NO_BACKSLASH_ESCAPES')");
        bEscapes = _ReadsBackslashEscapes();
    }
    // A session that cannot be asked is not taken for one without escapes.
    if (bEscapes != FALSE)
        return qdb_element::Refused("CDBBind::ExecuteSQL",
                                    "the session cannot be made to read no backslash escapes, so nothing is written");
    m_bBackslashEscapes = FALSE;
    return TRUE;
}
