#include <memory>
#include <new>

#include "failure.h"
#include "qdb/element.h"
#include "qdb/host/object.h"
#include "qdb/odbc.h"

namespace {

// Drops the final character (the last comma, or a blank), where there is one.
void DropLast(CString &text)
{
    if (!text.IsEmpty())
        text.Delete(text.GetLength() - 1);
}

} // namespace

int CDBBind::_MakeDBQuery(eELEMENTSTATUS eStatus, const std::vector<stElementData> &vecData, unsigned long nID,
                          CString &strSQL)
{
    if (eStatus == ORIGINAL)
        return FALSE;
    if (eStatus != ADD && !_IsValidUniqueIndex(nID))
        return FALSE;
    // Any other status has no statement; its text would be only a key condition.
    if (eStatus != ADD && eStatus != MODIFIED && eStatus != DELETED)
        return FALSE;
    try {
        strSQL.Empty();
        CString strHead, strTail;
        if (eStatus == ADD) {
            strHead.Format("INSERT INTO %s (", static_cast<const char *>(m_strTableName));
            strTail = " VALUES (";
        } else if (eStatus == MODIFIED) {
            strHead.Format("UPDATE %s ", static_cast<const char *>(m_strTableName));
            strTail = " SET ";
        } else {
            strHead.Format("DELETE FROM %s  ", static_cast<const char *>(m_strTableName));
        }

        if (eStatus != DELETED) {
            int nWrittenValues = 0;
            CString strName, strValue;
            for (const stElementData &data : vecData) {
                if (!_IsValidColumn(data.nColumnIndex))
                    return FALSE;
                _GetColumnName(data.nColumnIndex, strName);
                strValue.Empty();
                // A value that cannot be written from its text fails the
                // statement rather than leaving a gap in it.
                if (!_GetColumnDataType(data.nColumnIndex, data.pData, strValue))
                    return FALSE;
                const bool bKey = strName == m_strPKName;
                if (eStatus == ADD || !bKey)
                    ++nWrittenValues;
                if (eStatus == ADD) {
                    strHead += strName;
                    strHead += ',';
                    if (bKey && m_bPKAutoIncrease)
                        _GetPKAutoIncreaseValue(data.nColumnIndex, strValue);
                    strTail += strValue;
                    strTail += ',';
                } else if (!bKey) {
                    strTail += strName;
                    strTail += " = ";
                    strTail += strValue;
                    strTail += ',';
                }
            }
            // A statement without a value to write (an UPDATE of nothing but
            // the key) is refused here instead of being sent to the data source
            // malformed. An INSERT of the key alone writes the key: it runs.
            if (nWrittenValues == 0)
                return FALSE;
        }

        DropLast(strHead);
        DropLast(strTail);
        if (eStatus == ADD) {
            strHead += ')';
            strTail += ')';
        } else {
            CString strCondition;
            if (!_MakeKeyCondition(vecData, nID, strCondition))
                return FALSE;
            strTail += strCondition;
        }
        strSQL = strHead + strTail;
        return TRUE;
    } catch (const cNullReference &) {
    } catch (CException *e) {
        e->Delete();
    } catch (...) {
    }
    return FALSE;
}

int CDBBind::_MakeKeyCondition(const std::vector<stElementData> &vecData, unsigned long nID, CString &strCondition)
{
    const char *szKey = m_strPKName;
    if (m_bPKDataSave) {
        // Without a saved key the statement fails: any fallback value would
        // address another row.
        auto saved = m_mapPKData.find(nID);
        if (saved == m_mapPKData.end())
            return FALSE;
        strCondition.Format(" WHERE %s = %ld", szKey, saved->second);
        return TRUE;
    }
    unsigned char nKeyIndex = 0;
    if (!_GetColunmIndex(m_strPKName, nKeyIndex))
        return FALSE;
    CString strKeyValue;
    bool bHasKey = false;
    // The last datum of the key column decides.
    for (const stElementData &data : vecData) {
        if (data.nColumnIndex != nKeyIndex)
            continue;
        strKeyValue.Empty();
        if (!_GetColumnDataType(data.nColumnIndex, data.pData, strKeyValue))
            return FALSE;
        bHasKey = true;
    }
    if (!bHasKey)
        return FALSE;
    strCondition.Format(" WHERE %s = %s", szKey, static_cast<const char *>(strKeyValue));
    return TRUE;
}

int CDBBind::_IsCheckEqualData(unsigned long nID, int &bEqual)
{
    if (!m_bEqualDataNotCommit)
        return FALSE;
    auto record = m_mapElement.find(nID);
    if (!_IsValidUniqueIndex(nID) || record == m_mapElement.end())
        return FALSE;
    CString strSQL;
    strSQL.Format("Select Count(*) from  %s ", static_cast<const char *>(m_strTableName));
    CString strCondition("Where ");
    bool bHasCondition = false;
    CString strName, strValue;
    for (const stElementData &data : record->second.vecData) {
        if (!_GetColumnName(data.nColumnIndex, strName))
            return FALSE;
        // A null text raises cNullReference, which ends the batch.
        if (!_GetColumnDataType(data.nColumnIndex, data.pData, strValue))
            return FALSE;
        if (strName == m_strPKName)
            continue;
        strCondition += strName;
        strCondition += " = ";
        strCondition += strValue;
        strCondition += " and ";
        bHasCondition = true;
    }
    if (bHasCondition) {
        // Drop "and " so that the condition ends in one blank.
        strCondition.Delete(strCondition.GetLength() - 4, 4);
        strSQL += strCondition;
    }
    CDBRs rs;
    rs.SetConnection(m_pDBConn.get());
    if (!rs.Execute(strSQL) || !rs.Fetch())
        return FALSE;
    int nCount = 0;
    rs.GetValue(1, nCount);
    bEqual = nCount > 1 ? 1 : 0;
    m_mapEqualData[nID] = bEqual;
    return TRUE;
}

int CDBBind::ExecuteSQL()
{
    const char *const pszFuncName = "CDBBind::ExecuteSQL()";
    static const char kOperation[] = "CDBBind::ExecuteSQL";
    const qdb_diagnostics::OperationScope scope(qdb_element::Member(kOperation));
    const long nCount = _GetRowCount();
    CDBRs rs;
    rs.SetConnection(m_pDBConn.get());
    // BeginTrans opens a transaction that the first commit ends (auto-commit
    // is on from there). A batch that fails before that ends it too: its
    // failed statement may hold locks (SQLite's on the whole file) that would
    // block every other connection until some later batch committed.
    bool bInTransaction = false;
    auto fail = [&] {
        if (bInTransaction)
            m_pDBConn->Rollback();
        return FALSE;
    };
    try {
        _RemoveAllEqualData();
        m_pDBConn->BeginTrans();
        bInTransaction = true;
        bool bHeldBack = false;
        bool bSessionPrepared = false;
        CString strSQL;
        for (long i = 0; i < nCount; ++i) {
            const unsigned long nID = _GetUniqueIndex(static_cast<unsigned long>(i));
            auto record = m_mapElement.find(nID);
            if (record == m_mapElement.end() || record->second.eStatus == ORIGINAL) {
                _ShowTraceMsgStatus(pszFuncName, nID, ORIGINAL, "Don't execute When Element Status is ORIGNAL");
                continue;
            }
            const eELEMENTSTATUS eStatus = record->second.eStatus;
            // How the session reads literals decides how values are written,
            // so it is settled before the first statement is built.
            if (!bSessionPrepared && !_PrepareSession())
                return fail();
            bSessionPrepared = true;
            if (!_MakeDBQuery(eStatus, record->second.vecData, nID, strSQL)) {
                CString reason;
                reason.Format("the statement of element %lu cannot be built from its values", nID);
                qdb_element::Refused(kOperation, reason);
                return fail();
            }
            _ShowTraceMsgGeneral(pszFuncName, nID, strSQL);
            int bEqual = 0;
            if (eStatus != DELETED && _IsCheckEqualData(nID, bEqual) && bEqual) {
                bHeldBack = true;
                _ShowTraceMsgStatus(pszFuncName, nID, eStatus, "Equal Data Exist!");
                continue;
            }
            if (!rs.Execute(strSQL))
                return fail();
            // Only the first statement executed in a batch waits for this
            // commit; auto-commit is on after it. A data source that refuses
            // that commit (a deferred constraint) has undone the statement, so
            // the element stays pending and the batch ends as for a refused
            // statement (the failed commit has already ended the transaction).
            if (!m_pDBConn->CommitTrans() && bInTransaction)
                return FALSE;
            bInTransaction = false;
            record->second.eStatus = ORIGINAL;
            _ShowTraceMsgStatus(pszFuncName, nID, eStatus, "Commit");
            if (eStatus == DELETED && !_RemoveBindInfo(nID))
                return qdb_element::Refused(kOperation, "a deleted element cannot be unregistered");
        }
        if (bHeldBack)
            m_pDBConn->Rollback();
        rs.Close();
        return TRUE;
    } catch (CException *e) {
        e->Delete();
    } catch (...) {
    }
    qdb_element::Refused(kOperation, "the batch stopped on an exception, such as a registered value that is NULL");
    m_pDBConn->Rollback();
    rs.Close();
    return FALSE;
}

void CDBBind::GetEqualDataIndex(CLongArray &arrIndex)
try {
    for (int i = 0; i < arrIndex.GetSize(); ++i)
        delete arrIndex.GetAt(i);
    arrIndex.RemoveAll();
    POSITION pos = m_mapEqualData.GetStartPosition();
    while (pos) {
        unsigned long nID = 0;
        int bEqual = 0;
        m_mapEqualData.GetNextAssoc(pos, nID, bEqual);
        if (!bEqual)
            continue;
        std::unique_ptr<long> held(new long(static_cast<long>(nID)));
        arrIndex.Add(held.get());
        held.release(); // the caller's array owns it now
    }
} catch (const std::bad_alloc &) {
    return;
}

void CDBBind::_RemoveAllEqualData() { m_mapEqualData.RemoveAll(); }
