#include <new>
#include <utility>

#include "failure.h"
#include "qdb/element.h"
#include "qdb/odbc.h"

namespace {

// The password every binder connects with; its default is the one the
// binder's deployments were set up with.
CString &PasswordSetting()
{
    static CString password("tolvemar5831");
    return password;
}

const char *const kUserName = "Admin";
const int kConnectTimeoutSeconds = 10;

} // namespace

void CDBBind::SetPassword(const CString &strPassword)
try {
    PasswordSetting() = strPassword;
} catch (const std::bad_alloc &) {
    return;
}

CString CDBBind::GetPassword()
try {
    return PasswordSetting();
} catch (const std::bad_alloc &) {
    return CString();
}

CDBBind::CDBBind(CString strDSN, CString strTable, CString strDBPath, CString strPKName, int bPKAutoIncrease)
    : m_strDSN(std::move(strDSN)), m_strTableName(std::move(strTable)), m_strPKName(std::move(strPKName)),
      m_strDBPath(std::move(strDBPath)), m_pDBConn(new CDBConn), m_bPKAutoIncrease(bPKAutoIncrease),
      m_bEqualDataNotCommit(0), m_bPKDataSave(0), m_nLimitProcRowCount(2000), m_bBackslashEscapes(FALSE)
{
    const qdb_diagnostics::OperationScope scope(qdb_element::Member("CDBBind::CDBBind"));
    m_strTableName.MakeUpper();
    m_strPKName.MakeUpper();
    // A failed connection is shown by CDBConn itself and shows later as failing statements.
    m_pDBConn->Connect(m_strDSN, kUserName, PasswordSetting(), kConnectTimeoutSeconds);
    // Data sources other than MariaDB and MySQL are asked once; a question
    // that fails leaves the standard literals. MariaDB and MySQL sessions are
    // made to read no escapes before every batch.
    m_bBackslashEscapes = _ReadsBackslashEscapes() == TRUE;
    _GetColumnInfo(m_vecColumnInfo);
}

CDBBind::~CDBBind()
{
    CleanUp();
    _ShowTraceMsgGeneral("CDBBind::~CDBBind()", 0, "Completed DBBind CleanUp!");
    m_pDBConn->Disconnect();
    _ShowTraceMsgGeneral("CDBBind::~CDBBind()", 0, "Completed DB Disconnection!");
    m_pDBConn.reset();
    _ShowTraceMsgGeneral("CDBBind::~CDBBind()", 0, "Deleted DB Connection!");
}

int CDBBind::CleanUp()
{
    if (!_RemoveAllBindInfo())
        return FALSE;
    _RemoveAllEqualData();
    return TRUE;
}

void CDBBind::SetPKDataSave(int bSave) { m_bPKDataSave = bSave; }

void CDBBind::SetEqualDataNotCommit(int bNotCommit) { m_bEqualDataNotCommit = bNotCommit; }

CString CDBBind::GetTableName()
try {
    return m_strTableName;
} catch (const std::bad_alloc &) {
    return CString();
}
