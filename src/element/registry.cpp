/*
 * Keeps the registrations of a CDBBind: which element ids are bound, to which column values and in
 * which status. An id has entries in a map of elements, a map of registered flags and, when key
 * saving is on, a map of saved keys, while m_arrUniqueIndex lists the ids in order of registration
 * for walks by position. SetRegistElementInfo fills these one column per call. _RemoveBindInfo
 * leaves its id's position in the list; _RemoveAllBindInfo clears the list too.
 */
#include <memory>

#include "failure.h"
#include "host/runtime_numbers.h"
#include "qdb/element.h"
#include "qdb/host/object.h"

namespace {

// Indexed by the numeric value of eELEMENTSTATUS, so the order must follow the enumerators.
const char *const kStatusNames[] = {"ORIGINAL", "ADD", "MODIFIED", "DELETED", "ERROR_"};
const unsigned long kLargestLimit = 9999999;

} // namespace

// The status of the latest call holds for the whole element, and a column registered twice is kept
// twice.
int CDBBind::SetRegistElementInfo(unsigned long nID, CString strColumn, void *pData, eELEMENTSTATUS eStatus)
{
    const char *const pszFuncName = "CDBBind::SetRegistElementInfo()";
    static const char kOperation[] = "CDBBind::SetRegistElementInfo";
    // The comparison with m_strPKName below is case-sensitive; the column look-ups upper-case a
    // copy of their own.
    strColumn.MakeUpper();
    try {
        if (!_IsValidColumn(strColumn))
            return qdb_element::Refused(kOperation, "the table has no such column");
        // Registers the id first, so one above the limit throws before m_mapElement gains an
        // entry.
        _SetRegistUniqueValid(nID, 1);
        unsigned char nColumnIndex = 0;
        _GetColunmIndex(strColumn, nColumnIndex);
        stElementINFO &info = m_mapElement.try_emplace(nID, stElementINFO{ORIGINAL, {}}).first->second;
        info.eStatus = eStatus;
        // Only the pointer is kept, so the caller's value must stay alive as long as the element
        // may be read.
        info.vecData.push_back({pData, nColumnIndex});
        if (strColumn == m_strPKName && m_bPKDataSave) {
            // The key is read now, so later changes of the caller's text do not
            // move the element's UPDATE or DELETE to another row.
            if (!pData)
                return qdb_element::Refused(kOperation, "the key column's value is NULL");
            m_mapPKData[nID] = qdb_host::Atol32(*static_cast<const CString *>(pData));
        }
        _ShowTraceMsgStatus(pszFuncName, nID, eStatus, "");
        return TRUE;
    } catch (const cOverLimitRowCount &) {
        CleanUp();
        return qdb_element::Refused(kOperation, "the element id is above the limit; every registration was removed");
    } catch (CException *e) {
        e->Delete();
    } catch (...) {
    }
    _ShowTraceMsgStatus(pszFuncName, nID, ERROR_, "");
    return qdb_element::Refused(kOperation, "the registration failed");
}

int CDBBind::SetChangeElementStatus(unsigned long nID, eELEMENTSTATUS eStatus)
{
    auto found = m_mapElement.find(nID);
    if (!_IsValidUniqueIndex(nID) || found == m_mapElement.end())
        return qdb_element::Refused("CDBBind::SetChangeElementStatus", "no element of that id is registered");
    found->second.eStatus = eStatus;
    _ShowTraceMsgStatus("CDBBind::SetChangeElementStatus()", nID, eStatus, "");
    return TRUE;
}

// An unknown id answers ERROR_, the same as an element whose status was set to ERROR_.
eELEMENTSTATUS CDBBind::GetEleStatus(unsigned long nID)
{
    auto found = m_mapElement.find(nID);
    if (!_IsValidUniqueIndex(nID) || found == m_mapElement.end())
        return ERROR_;
    return found->second.eStatus;
}

int CDBBind::SetLimitProcRowCount(unsigned long nLimit)
{
    if (nLimit == 0 || nLimit > kLargestLimit)
        return qdb_element::Refused("CDBBind::SetLimitProcRowCount", "the limit is 0 or above 9999999");
    m_nLimitProcRowCount = nLimit;
    return TRUE;
}

// The limit applies to the id itself, not to the number of ids: with a limit of 100, id 100 passes
// and id 101 throws, even as the first one. The test precedes the early return, so a known id
// throws too once the limit is set below it.
void CDBBind::_SetRegistUniqueValid(unsigned long nID, int bValid)
{
    if (nID > m_nLimitProcRowCount)
        throw cOverLimitRowCount("CDBBind::_SetRegistUniqueValid");
    if (_IsValidUniqueIndex(nID))
        return;
    // Owns the number until the array has taken the pointer, so a throwing Add leaks nothing.
    std::unique_ptr<long> position(new long(static_cast<long>(nID)));
    m_arrUniqueIndex.Add(position.get());
    position.release(); // the array owns it now
    m_mapRegist[nID] = bValid;
}

int CDBBind::_IsValidUniqueIndex(unsigned long nID)
{
    auto found = m_mapRegist.find(nID);
    return found == m_mapRegist.end() ? 0 : found->second;
}

unsigned long CDBBind::_GetUniqueIndex(unsigned long nPosition)
{
    return static_cast<unsigned long>(*m_arrUniqueIndex.GetAt(static_cast<int>(nPosition)));
}

// Counts positions, not live elements: id 5 registered, removed by _RemoveBindInfo and registered
// again counts as 2.
long CDBBind::_GetRowCount() { return m_arrUniqueIndex.GetSize(); }

int CDBBind::_RemoveBindInfo(unsigned long nID)
{
    auto record = m_mapElement.find(nID);
    _ShowTraceMsgStatus("CDBBind::_RemoveBindInfo()", nID,
                        record == m_mapElement.end() ? ERROR_ : record->second.eStatus, "Delete Element!");
    if (record == m_mapElement.end())
        return FALSE;
    m_mapElement.erase(record);
    if (m_mapRegist.erase(nID) == 0)
        return FALSE;
    // A saved key outlives neither its element nor a change of the key-saving
    // setting: a stale one would address another row if the id came back.
    if (m_mapPKData.erase(nID) == 0 && m_bPKDataSave)
        return FALSE;
    return TRUE;
}

int CDBBind::_RemoveAllBindInfo()
{
    const long nCount = _GetRowCount();
    for (long i = 0; i < nCount; ++i) {
        const unsigned long nID = _GetUniqueIndex(static_cast<unsigned long>(i));
        auto record = m_mapElement.find(nID);
        auto regist = m_mapRegist.find(nID);
        if (record == m_mapElement.end() && regist == m_mapRegist.end()) {
            // Unregistered already, by its executed DELETE (an id registered
            // again after that also holds a second position).
            m_mapPKData.erase(nID);
            continue;
        }
        if (record == m_mapElement.end())
            return FALSE;
        m_mapElement.erase(record);
        if (regist == m_mapRegist.end())
            return FALSE;
        m_mapRegist.erase(regist);
        if (m_mapPKData.erase(nID) == 0 && m_bPKDataSave)
            return FALSE;
        _ShowTraceMsgStatus("CDBBind::_RemoveAllBindInfo()", nID, ORIGINAL, "Delete Element!");
    }
    // The array holds bare pointers, which RemoveAll would drop without freeing the numbers.
    for (int i = 0; i < m_arrUniqueIndex.GetSize(); ++i)
        delete m_arrUniqueIndex.GetAt(i);
    m_arrUniqueIndex.RemoveAll();
    return TRUE;
}

void CDBBind::_GetElementStatusName(eELEMENTSTATUS eStatus, CString &strName)
{
    // A value outside the enumerators gives an empty name instead of an index outside the table.
    const int nStatus = static_cast<int>(eStatus);
    strName = nStatus >= ORIGINAL && nStatus <= ERROR_ ? kStatusNames[nStatus] : "";
}
