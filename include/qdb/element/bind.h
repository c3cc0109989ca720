#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "qdb/element/types.h"
#include "qdb/export.h"
#include "qdb/host/collections.h"
#include "qdb/host/string.h"

class CDBConn;

/// @file
/// CDBBind, the element binder.

/// CDBBind: keeps, per element id, a status and the addresses of the caller's
/// CString values column by column, and writes every pending element as one
/// INSERT, UPDATE or DELETE to one table of an ODBC data source.
///
/// Ownership: the binder creates, owns and deletes its CDBConn, connected at
/// construction as the user "Admin" with the class-wide password setting. The
/// table's columns are read once, at construction, from the Jet or ACE file
/// that describes it. Registered texts belong to the caller: each must stay
/// alive, at the same address, until its element is unregistered (after its
/// DELETE ran, by CleanUp or by the destructor); the binder reads them only in
/// registration (the key value, when key saving is on) and in ExecuteSQL. Not
/// copyable. One thread at a time uses a binder, its connection and the
/// registered texts.
///
/// Values are written as SQL literals by the DAO type of their column; a text
/// literal doubles its quotes, so no value can end it early. Before the first
/// statement of every batch a MariaDB or MySQL session is made to read no
/// backslash escapes (NO_BACKSLASH_ESCAPES); when that cannot be made sure the
/// batch writes nothing and answers FALSE. Another data source that reads
/// backslash escapes gets its backslashes doubled.
///
/// Results typed int are TRUE or FALSE. Nothing is reported beyond them; the
/// two nested exception classes are thrown and caught inside the class and
/// never reach the caller.
///
/// @code
/// CDBBind binder("Parts", "Table1", "parts.mdb", "E", 0); // columns from the Jet file
/// CString key = "1", name = "bolt";
/// binder.SetRegistElementInfo(1, "E", &key, ADD);
/// binder.SetRegistElementInfo(1, "A", &name, ADD);
/// binder.ExecuteSQL(); // INSERT INTO TABLE1 (E, A) ... ; element 1 is ORIGINAL again
/// @endcode
class QDB_EXPORT CDBBind {
public:
    /// Thrown when an id above the processing limit is registered; caught inside.
    class cOverLimitRowCount {
    public:
        /// Names the operation that threw.
        explicit cOverLimitRowCount(const CString &strFuncName) : m_strFuncName(strFuncName) {}
        /// The operation that threw.
        CString m_strFuncName;
    };
    /// Thrown when a datum to be converted has no text address; caught inside.
    class cNullReference {
    public:
        /// Names the operation that threw.
        explicit cNullReference(const CString &strFuncName) : m_strFuncName(strFuncName) {}
        /// The operation that threw.
        CString m_strFuncName;
    };

    /// Data source name, table name, path of the Jet/ACE file describing the
    /// table, key column name, key auto-increase flag (1: an added element's key
    /// becomes the largest stored key plus one). The table and key names are
    /// upper-cased. Neither a failed connection nor a failed column discovery
    /// is reported here (beyond the message box a failed connection shows):
    /// they show later as failing statements and refused registrations.
    /// Without memory for its own connection object the binder cannot be
    /// made: then, and only then, std::bad_alloc leaves the constructor; no
    /// other member lets anything out.
    CDBBind(CString strDSN, CString strTable, CString strDBPath, CString strPKName, int bPKAutoIncrease);
    /// @{
    /// Not copyable.
    CDBBind(const CDBBind &) = delete;
    CDBBind &operator=(const CDBBind &) = delete;
    /// @}
    /// Unregisters every element and disconnects.
    virtual ~CDBBind();

    /// The password every binder connects with, one value for the process
    /// (set it before constructing binders). It is never logged or traced.
    /// The default is the one the binder's deployments were set up with.
    /// @{
    static void SetPassword(const CString &strPassword);
    static CString GetPassword();
    /// @}

    /// Registers one datum of element nID: its column, the address of the
    /// caller's CString, and the element's status (the latest registration
    /// decides it). FALSE for an unknown or empty column; an id above the limit
    /// gives FALSE after dropping every registered element.
    int SetRegistElementInfo(unsigned long nID, CString strColumn, void *pData, eELEMENTSTATUS eStatus);
    /// Stores any status for a registered element; FALSE when nID is not registered.
    int SetChangeElementStatus(unsigned long nID, eELEMENTSTATUS eStatus);
    /// The element's status, ERROR_ when nID is not registered.
    eELEMENTSTATUS GetEleStatus(unsigned long nID);
    /// The largest id registration accepts (default 2000); FALSE, unchanged,
    /// for 0 or a value above 9999999.
    int SetLimitProcRowCount(unsigned long nLimit);
    /// Key saving: the key column's value is read at registration and used as
    /// the key of the element's UPDATE and DELETE.
    void SetPKDataSave(int bSave);
    /// Duplicate check: an added or modified element whose values two or more
    /// stored rows already hold is not written (GetEqualDataIndex lists it).
    void SetEqualDataNotCommit(int bNotCommit);
    /// Empties arrIndex (freeing its elements), then adds the id of every
    /// element the last batch held back, in the framework map's order.
    void GetEqualDataIndex(CLongArray &arrIndex);
    /// Writes every pending element in the order of first registration, each
    /// committed as it runs. TRUE when the batch ran to its end; FALSE at the
    /// first element whose statement cannot be built or is refused, leaving it
    /// and the later elements pending (the elements before it stay written).
    /// A written element is ORIGINAL again; a DELETED one is unregistered.
    int ExecuteSQL();
    /// Unregisters every element and forgets the last batch's held-back list.
    int CleanUp();

    /// The table's name, upper-cased.
    CString GetTableName();

private:
    // Registry (registry.cpp).
    void _SetRegistUniqueValid(unsigned long nID, int bValid);
    int _IsValidUniqueIndex(unsigned long nID);
    unsigned long _GetUniqueIndex(unsigned long nPosition);
    long _GetRowCount();
    int _RemoveBindInfo(unsigned long nID);
    int _RemoveAllBindInfo();
    void _GetElementStatusName(eELEMENTSTATUS eStatus, CString &strName);
    // The trace points take plain texts (a CString converts to one), so that
    // calling them needs no memory: they run in the destructor as well.
    void _ShowTraceMsgStatus(const char *pszFuncName, unsigned long nID, eELEMENTSTATUS eStatus, const char *pszMsg);
    void _ShowTraceMsgGeneral(const char *pszFuncName, unsigned long nID, const char *pszMsg);

    // Columns and values (columns.cpp).
    void _GetColumnInfo(std::vector<stColumnINFO> &vecColumnInfo);
    int _IsValidColumn(CString strColumn);
    int _IsValidColumn(unsigned char nColumnIndex);
    int _GetColunmIndex(CString strColumn, unsigned char &nColumnIndex);
    int _GetColumnName(unsigned char nColumnIndex, CString &strName);
    int _GetColumnDataType(unsigned char nColumnIndex, const void *pData, CString &strValue);
    int _GetPKAutoIncreaseValue(unsigned char nColumnIndex, CString &strValue);
    const stColumnINFO *_FindColumn(unsigned char nColumnIndex) const;
    // TRUE or FALSE, or -1 when the session cannot be asked.
    int _ReadsBackslashEscapes();
    // FALSE when the session may read backslash escapes that values are not
    // written for (see above).
    int _PrepareSession();

    // Statements and batches (batch.cpp).
    int _MakeDBQuery(eELEMENTSTATUS eStatus, const std::vector<stElementData> &vecData, unsigned long nID,
                     CString &strSQL);
    int _MakeKeyCondition(const std::vector<stElementData> &vecData, unsigned long nID, CString &strCondition);
    int _IsCheckEqualData(unsigned long nID, int &bEqual);
    void _RemoveAllEqualData();

    std::unordered_map<unsigned long, stElementINFO> m_mapElement;
    std::unordered_map<unsigned long, int> m_mapRegist;
    // The framework's map, because GetEqualDataIndex lists in its walk order.
    CMap<unsigned long, unsigned long, int, int> m_mapEqualData;
    std::unordered_map<unsigned long, long> m_mapPKData;
    std::vector<stColumnINFO> m_vecColumnInfo;
    CLongArray m_arrUniqueIndex;
    CString m_strDSN;
    CString m_strTableName;
    CString m_strPKName;
    CString m_strDBPath;
    std::unique_ptr<CDBConn> m_pDBConn;
    int m_bPKAutoIncrease;
    int m_bEqualDataNotCommit;
    int m_bPKDataSave;
    unsigned long m_nLimitProcRowCount;
    // Whether the session reads a backslash in a string literal as an escape,
    // so that values double it as well.
    int m_bBackslashEscapes;
};
