#pragma once

#include "qdb/binding/item.h"
#include "qdb/embedded.h"
#include "qdb/export.h"
#include "qdb/host/collections.h"
#include "qdb/host/string.h"

typedef CMap<CString, const char *, QDBITEM, QDBITEM> QDBITEM_MAP;

// Binds one table of one database file to the caller's own variables (data items).
// The table's columns come from the registered items, an older stored table is
// reconciled with them, a query keeps a snapshot of row ids, and a cursor loads one
// record at a time into the variables; records are added and edited from them.
//
// Ownership: the object owns its connection (m_db) and every member; it only points
// to the registered variables, which the caller keeps alive while they are registered.
// Items and the table name survive closing and reopening the file. The object is used
// by one thread at a time and is not copied. Failures of the commit and load operations
// are shown to the user (ReportError, exclamation icon) and answered with false; the
// schema operations raise CQDBException to the caller.
class QDB_EXPORT CQDBTable {
public:
    CQDBTable();
    virtual ~CQDBTable();
    CQDBTable(const CQDBTable &) = delete;
    CQDBTable &operator=(const CQDBTable &) = delete;

    // Naming and opening.
    virtual void RegisterTable(const CString &strName);
    void Initialize();
    bool LoadDB(const CString &strPath, bool bCreate = false, bool bNoTable = false);

    // Data items.
    void RegisterDataItem(const CString &strName, QDBITEM_TYPE eType, void *pData);
    void ClearItem();
    void ClearAllDataItems();
    void CheckDataItems();

    // Schema: created, described and reconciled from the items.
    CString GetDDL();
    void CreateTable();
    void CreateTable(const CString &strName);
    bool CheckAllFields();

    // Filter, sort and query text.
    CString SetFilterQuery(CString strWhere);
    CString SetSortQuery(CString strOrderBy);
    CString GetQuery(bool bRowIDOnly, bool bWhere, bool bOrder);

    // The row-id snapshot and the cursor.
    bool Query();
    bool Move(__int64 nPos);
    bool MoveFirst();
    bool MoveLast();
    bool MoveNext();
    bool MovePrev();
    void AddRowIDCache(__int64 nRowID);
    void LoadRecord(CQDBRecordSet &rs);

    // Writing records.
    bool SetAdd(bool bClear = true);
    bool SetEdit();
    bool Update(__int64 nRowID = -1);
    bool FullAdd();
    bool UpdateFieldDirect(__int64 nRowID, const CString &strField, const CString &strValue);
    bool Delete();
    bool DeleteAll(CString strWhere);
    bool FindRecords(const CString &strWhere, CArray<__int64, __int64> &arrRowID);
    bool IsExistRecord(const CString &strWhere);

    // Field headings of views.
    void SetFieldAlias(CString strField, QDBALIAS_ITEM alias);
    void RemoveFieldAlias(const CString &strField);

    // Whole-file operations, forwarded to the connection.
    bool CompactDB();
    bool ImportDB(CString strPath);
    bool ExportDB(CString strPath);

    CString GetTableName();
    bool IsDBLoaded();
    CQDB *GetQDB();
    CString GetDBPath();
    CString GetFilterQuery();
    CString GetSortQuery();
    QDBITEM_TYPE GetItemType(CString strName);
    int GetItemIndex(CString strName);
    void GetItemMap(QDBITEM_MAP &map);
    int GetItemCount();
    bool IsEOF();
    __int64 GetCurRecordRowID();
    unsigned int GetCurRecordPos();
    __int64 GetQueryRecordCount();
    CString GetFieldValueText(int nIndex);
    CString GetFieldValueText(CString strField);
    CString GetFieldName(int nIndex);
    int GetFieldIndex(CString strField);
    int GetFieldCount();

    // Called with 1 after a successful Query and with 0 after Update ran its statement.
    void (*m_pfnNotify)(int) = nullptr;

protected:
    // Temporary views of the table: the items in registration order, some under an
    // alias, followed by the row id.
    bool CreateView(const CString &strViewName, const CString &strWhere, const CString &strOrderBy, bool bDropFirst);
    bool DropView(const CString &strViewName);
    int GetViewFieldOrignalIndex(const CString &strField);
    CQDBRecordSet GetRecordSetFromView(const CString &strViewName);
    __int64 GetRecordCountFromView(const CString &strViewName);

    CQDB m_db;
    int m_nEditMode = 0; // 0 idle, 1 adding (SetAdd), 2 editing (SetEdit)
    CString m_strTableName;
    bool m_bFieldsVerified = false;
    QDBITEM_MAP m_mapItem;
    CArray<__int64, __int64> m_arrRowID;
    bool m_bEOF = true;
    CString m_strFilter;
    CString m_strSort;
    int m_nFieldCount = 0;
    __int64 m_nQueryRecordCount = 0;
    unsigned int m_nCurRecordPos = 0; // 1-based into m_arrRowID; 0 before the first record
    __int64 m_nEditRowID = 0;
    CMap<CString, const char *, QDBALIAS_ITEM, QDBALIAS_ITEM> m_mapAlias;
    CMap<CString, const char *, int, int> m_mapViewField;

private:
    bool IsEditPending();
    // Loads the record with this row id; a record gone since the query changes nothing.
    void LoadRowById(__int64 nRowID);
    bool RebuildTable(const CString &strStoredColumns, const CString &strNewColumns, const CString &strCommonColumns,
                      const CString &strRowIdColumn);

    // The text of the row look-up by row id, kept for the table it was made for.
    CString m_strRowLookupTable;
    CString m_strRowLookupSql;
};
