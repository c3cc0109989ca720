#pragma once

#include <memory>
#include <vector>

#include "qdb/export.h"
#include "qdb/host/object.h"
#include "qdb/host/string.h"
#include "qdb/host/types.h"

/// @file
/// The framework's DAO table definitions, read from Microsoft Jet and ACE files
/// (Jet 3, Jet 4, ACE). Only what describes a table's fields is offered: a
/// database is opened to read definitions, never to change data.
///
/// libmdb, which reads the files, trusts what it reads: a damaged file can
/// make it crash, loop or exhaust memory. So the application never runs it:
/// every Open of these classes starts the Jet reader program (qdb-jet-reader,
/// installed in the folder qdb/ beside the library), which reads the file
/// under limits on memory and processor time, waits a limited wall-clock time
/// for its answer and decodes it. A file the program cannot read, however it
/// fails, raises the error of an unreadable file at the call that asked, and
/// the application goes on. MDBICONV and MDB_JET3_CHARSET, which steer
/// libmdb's name conversion, reach the program; the conversion to the ANSI
/// code page stays here.
///
/// What still runs libmdb inside the application: an Access data source used
/// through the mdbtools ODBC driver (CDBConn on libmdbodbc.so), which the ODBC
/// driver manager loads into the process.

/// How much GetFieldInfo fills: primary (name, type, size), secondary (adds the
/// ordinal position and the required flag), or everything.
/// @{
#define AFX_DAO_PRIMARY_INFO 0x00000001u
#define AFX_DAO_SECONDARY_INFO 0x00000002u
#define AFX_DAO_ALL_INFO 0x00000004u
/// @}

/// DAO field type codes (CDaoFieldInfo::m_nType). A column type libmdb knows
/// by another number is passed on as that number.
/// @{
#define dbBoolean 1
#define dbByte 2
#define dbInteger 3
#define dbLong 4
#define dbCurrency 5
#define dbSingle 6
#define dbDouble 7
#define dbDate 8
#define dbBinary 9
#define dbText 10
#define dbLongBinary 11
#define dbMemo 12
#define dbGUID 15
#define dbDecimal 20
/// @}

/// @{
/// The DAO error numbers the layer raises (CDaoErrorInfo::m_lErrorCode).
#define DAOERR_OUT_OF_MEMORY 7L          ///< memory ran out
#define DAOERR_OBJECT_NOT_FOUND 3011L    ///< no table of that name
#define DAOERR_FILE_NOT_FOUND 3024L      ///< no such file
#define DAOERR_ITEM_NOT_FOUND 3265L      ///< no field at that index or of that name
#define DAOERR_UNRECOGNIZED_FORMAT 3343L ///< the file is not a Jet or ACE database
#define DAOERR_OBJECT_INVALID 3420L      ///< the database or definition is not open
#define DAOERR_ENGINE_UNAVAILABLE 3447L  ///< the Jet reader program could not be started
/// @}

/// One field of a table definition, as GetFieldInfo fills it. Names are in the
/// ANSI code page.
struct QDB_EXPORT CDaoFieldInfo {
    CString m_strName;            ///< the field's name
    short m_nType = 0;            ///< DAO type code (dbText, dbLong, ...)
    long m_lSize = 0;             ///< bytes of a fixed field, characters of a text field
    short m_nOrdinalPosition = 0; ///< position among the table's fields, from 0
    BOOL m_bRequired = FALSE;     ///< whether the field must hold a value
};

/// The attribute of a table definition that Jet itself keeps: one of its own
/// MSys tables (CDaoTableDefInfo::m_lAttributes).
#define dbSystemObject 0x80000002L

/// One table of a database, as GetTableDefInfo fills it. The name is in the
/// ANSI code page.
struct QDB_EXPORT CDaoTableDefInfo {
    CString m_strName;         ///< the table's name, as the file stores it
    BOOL m_bUpdatable = FALSE; ///< whether the definition can be changed: never, here
    long m_lAttributes = 0;    ///< dbSystemObject for one of Jet's own tables, else 0
};

/// The error of a DAO operation: the DAO error number and a description.
struct QDB_EXPORT CDaoErrorInfo {
    long m_lErrorCode = 0;    ///< one of the DAOERR_ numbers
    CString m_strSource;      ///< where the error arose (empty here)
    CString m_strDescription; ///< what went wrong, in words
};

/// Raised (thrown by pointer, created with new) by the DAO classes; the handler
/// releases it with Delete(). m_pErrorInfo points at the exception's own record
/// and lives as long as the exception.
class QDB_EXPORT CDaoException : public CException {
public:
    /// An exception (auto-delete TRUE) carrying the error number and description.
    CDaoException(long lErrorCode, const CString &strDescription);
    /// @{
    /// Not copyable: m_pErrorInfo points into the object.
    CDaoException(const CDaoException &) = delete;
    CDaoException &operator=(const CDaoException &) = delete;
    /// @}
    /// Released through Delete().
    ~CDaoException() override;

    /// Copies the description, cut to fit at a whole character of the ANSI code page; FALSE only
    /// without a buffer.
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT *pnHelpContext = nullptr) override;
    /// The number of error records: always 1.
    short GetErrorCount() const { return 1; }

    /// The exception's error record.
    CDaoErrorInfo *m_pErrorInfo;

private:
    CDaoErrorInfo m_errorInfo;
};

/// An open Jet or ACE database file. Holds the file open for reading, which
/// Close and the destructor release; the table definitions made on it copy what
/// they read and do not depend on it staying open. One thread at a time.
class QDB_EXPORT CDaoDatabase {
public:
    /// Closed.
    CDaoDatabase();
    /// @{
    /// Not copyable.
    CDaoDatabase(const CDaoDatabase &) = delete;
    CDaoDatabase &operator=(const CDaoDatabase &) = delete;
    /// @}
    /// Closes the file.
    virtual ~CDaoDatabase();

    /// Opens the file (an ANSI path). Definitions are only read, so the file is
    /// always opened for reading; exclusive access and a connect text have no
    /// meaning here and are ignored. Raises CDaoException when the file is
    /// missing (DAOERR_FILE_NOT_FOUND), is no Jet/ACE file or cannot be read
    /// (DAOERR_UNRECOGNIZED_FORMAT), when the reader program cannot be
    /// started (DAOERR_ENGINE_UNAVAILABLE) or memory runs out
    /// (DAOERR_OUT_OF_MEMORY). An open database is closed first.
    virtual void Open(LPCTSTR lpszName, BOOL bExclusive = FALSE, BOOL bReadOnly = FALSE, LPCTSTR lpszConnect = "");
    /// Releases the file; the definitions read from it stay readable.
    virtual void Close();

    /// The number of tables of the file, Jet's own MSys tables included (read
    /// once, at the first call after Open). Raises CDaoException when the
    /// database is not open (DAOERR_OBJECT_INVALID), the list cannot be read
    /// (DAOERR_UNRECOGNIZED_FORMAT), or memory runs out (DAOERR_OUT_OF_MEMORY).
    short GetTableDefCount();
    /// Fills tabledefinfo for the table at nIndex (from 0), in the order of the
    /// file's catalog; every option fills the same three members. Raises as
    /// GetTableDefCount does, and DAOERR_ITEM_NOT_FOUND for an index outside
    /// 0 .. GetTableDefCount() - 1.
    void GetTableDefInfo(int nIndex, CDaoTableDefInfo &tabledefinfo, DWORD dwInfoOptions = AFX_DAO_PRIMARY_INFO);

    /// Whether a file is open.
    BOOL IsOpen() const;
    /// The path given to Open; empty while closed.
    CString GetName() const { return m_strName; }

private:
    friend class CDaoTableDef;
    struct JetFile;

    std::unique_ptr<JetFile> m_pFile;
    CString m_strName;
};

/// The definition of one table of an open CDaoDatabase, which it borrows (the
/// caller keeps it alive while Open runs). Open copies the field list, so the
/// definition stays readable after the database is closed. One thread at a time.
class QDB_EXPORT CDaoTableDef {
public:
    /// A closed definition on pDatabase.
    explicit CDaoTableDef(CDaoDatabase *pDatabase);
    /// @{
    /// Not copyable.
    CDaoTableDef(const CDaoTableDef &) = delete;
    CDaoTableDef &operator=(const CDaoTableDef &) = delete;
    /// @}
    /// Forgets the fields.
    virtual ~CDaoTableDef();

    /// Opens the table definition named lpszName, matched without regard to
    /// letter case. Raises CDaoException when the database is not open
    /// (DAOERR_OBJECT_INVALID), has no such table or the table's definition
    /// cannot be read (DAOERR_OBJECT_NOT_FOUND), or memory runs out
    /// (DAOERR_OUT_OF_MEMORY).
    virtual void Open(LPCTSTR lpszName);
    /// Forgets the fields.
    virtual void Close();

    /// Whether a definition is open.
    BOOL IsOpen() const { return m_bOpen; }
    /// The table's name as the file stores it, in the ANSI code page.
    CString GetName() const { return m_strName; }
    /// The number of fields; raises CDaoException (DAOERR_OBJECT_INVALID) when not open.
    short GetFieldCount() const;
    /// Fills fieldinfo for the field at nIndex (from 0) or of the given name
    /// (without regard to letter case), as much as dwInfoOptions asks. Raises
    /// CDaoException when the definition is not open or there is no such field
    /// (DAOERR_ITEM_NOT_FOUND).
    /// @{
    void GetFieldInfo(int nIndex, CDaoFieldInfo &fieldinfo, DWORD dwInfoOptions = AFX_DAO_PRIMARY_INFO) const;
    void GetFieldInfo(LPCTSTR lpszName, CDaoFieldInfo &fieldinfo, DWORD dwInfoOptions = AFX_DAO_PRIMARY_INFO) const;
    /// @}

    /// The database the definition reads from.
    CDaoDatabase *m_pDatabase;

private:
    const CDaoFieldInfo &CheckedField(int nIndex) const;

    std::vector<CDaoFieldInfo> m_fields;
    CString m_strName;
    BOOL m_bOpen = FALSE;
};
