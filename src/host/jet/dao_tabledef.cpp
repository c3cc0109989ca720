/*
 * Reads one table's definition from the open database and serves its fields by index or by name.
 * Open asks the reader program once and copies the answer into m_fields; the later calls use that
 * copy and need no further request. Both lookups end in CheckedField, which goes through
 * GetFieldCount and so refuses a definition that is not open.
 */
#include <new>

#include "dao_jet.h"
#include "host/text_convert.h"
#include "reader_protocol.h"

using qdb::dao::ThrowDaoException;

namespace {

CDaoFieldInfo FieldInfoFromColumn(const qdb::jetreader::Column &column)
{
    CDaoFieldInfo info;
    info.m_strName = qdb_host::Utf8ToAnsi(column.name.c_str());
    info.m_nType = qdb::dao::DaoTypeFromJet(column.type);
    info.m_lSize = column.size;
    info.m_nOrdinalPosition = static_cast<short>(column.ordinal);
    info.m_bRequired = column.required;
    return info;
}

} // namespace

CDaoTableDef::CDaoTableDef(CDaoDatabase *pDatabase) : m_pDatabase(pDatabase) {}

CDaoTableDef::~CDaoTableDef() = default;

void CDaoTableDef::Open(LPCTSTR lpszName)
try {
    // A failed Open leaves the definition closed and empty, since the old one is dropped here and
    // m_bOpen is set last.
    Close();
    CString strName(lpszName ? lpszName : "");
    if (!m_pDatabase || !m_pDatabase->IsOpen())
        ThrowDaoException(DAOERR_OBJECT_INVALID, "The database is not open.");
    std::string name = qdb_host::AnsiToUtf8(strName);
    // An empty name is not sent to the reader; the default answer is not a table and ends in the
    // error below.
    const qdb::jetreader::Answer answer = name.empty() ? qdb::jetreader::Answer()
                                                       : qdb::dao::AskReader(m_pDatabase->m_pFile->descriptor.Get(),
                                                                             {qdb::jetreader::kTableRequest, name});
    if (answer.kind != qdb::jetreader::Answer::Kind::table)
        ThrowDaoException(DAOERR_OBJECT_NOT_FOUND, "Could not find the table '" + strName + "'.");

    // Built in a local vector, so a failed allocation does not leave m_fields half filled.
    std::vector<CDaoFieldInfo> fields;
    fields.reserve(answer.columns.size());
    for (const qdb::jetreader::Column &column : answer.columns)
        fields.push_back(FieldInfoFromColumn(column));
    m_fields = std::move(fields);
    // The name comes from the reader's answer, not from the caller's argument.
    m_strName = qdb_host::Utf8ToAnsi(answer.tableName.c_str());
    m_bOpen = TRUE;
} catch (const std::bad_alloc &) {
    qdb::dao::ThrowNoMemory();
}

void CDaoTableDef::Close()
{
    m_fields.clear();
    m_strName.Empty();
    m_bOpen = FALSE;
}

short CDaoTableDef::GetFieldCount() const
{
    if (!m_bOpen)
        ThrowDaoException(DAOERR_OBJECT_INVALID, "The table definition is not open.");
    return static_cast<short>(m_fields.size());
}

const CDaoFieldInfo &CDaoTableDef::CheckedField(int nIndex) const
{
    // A negative index is refused before the open check, so it gives "not found" even on a closed
    // definition.
    if (nIndex < 0 || nIndex >= GetFieldCount())
        ThrowDaoException(DAOERR_ITEM_NOT_FOUND, "Item not found in this collection.");
    return m_fields[static_cast<size_t>(nIndex)];
}

void CDaoTableDef::GetFieldInfo(int nIndex, CDaoFieldInfo &fieldinfo, DWORD dwInfoOptions) const
try {
    const CDaoFieldInfo &field = CheckedField(nIndex);
    fieldinfo.m_strName = field.m_strName;
    fieldinfo.m_nType = field.m_nType;
    fieldinfo.m_lSize = field.m_lSize;
    // Without either flag, the caller's ordinal position and required flag keep the values they
    // had.
    if (dwInfoOptions & (AFX_DAO_SECONDARY_INFO | AFX_DAO_ALL_INFO)) {
        fieldinfo.m_nOrdinalPosition = field.m_nOrdinalPosition;
        fieldinfo.m_bRequired = field.m_bRequired;
    }
} catch (const std::bad_alloc &) {
    qdb::dao::ThrowNoMemory();
}

void CDaoTableDef::GetFieldInfo(LPCTSTR lpszName, CDaoFieldInfo &fieldinfo, DWORD dwInfoOptions) const
try {
    short count = GetFieldCount();
    int index = 0;
    // Letter case is ignored and the first match wins; a null name is compared as an empty one.
    while (index < count && m_fields[static_cast<size_t>(index)].m_strName.CompareNoCase(lpszName ? lpszName : "") != 0)
        ++index;
    // With no match, index equals count, say 3 for 3 fields, and CheckedField raises the "not
    // found" error.
    GetFieldInfo(index, fieldinfo, dwInfoOptions);
} catch (const std::bad_alloc &) {
    qdb::dao::ThrowNoMemory();
}
