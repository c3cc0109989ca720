#include "dao_mdb.h"
#include "host/text_convert.h"

using qdb::dao::ThrowDaoException;

namespace {

// The column's "Required" property; a column without stored properties is not required.
BOOL IsRequired(const MdbColumn *column)
{
    const char *required = mdb_col_get_prop(column, "Required");
    return required && g_ascii_strcasecmp(required, "yes") == 0;
}

CDaoFieldInfo FieldInfoFromColumn(const MdbColumn *column)
{
    CDaoFieldInfo info;
    info.m_strName = qdb_host::Utf8ToAnsi(column->name);
    info.m_nType = qdb::dao::DaoTypeFromMdb(column->col_type);
    info.m_lSize = column->col_size;
    info.m_nOrdinalPosition = static_cast<short>(column->col_num);
    info.m_bRequired = IsRequired(column);
    return info;
}

} // namespace

CDaoTableDef::CDaoTableDef(CDaoDatabase *pDatabase) : m_pDatabase(pDatabase) {}

CDaoTableDef::~CDaoTableDef() = default;

void CDaoTableDef::Open(LPCTSTR lpszName)
{
    Close();
    CString strName(lpszName ? lpszName : "");
    if (!m_pDatabase || !m_pDatabase->IsOpen())
        ThrowDaoException(DAOERR_OBJECT_INVALID, "The database is not open.");
    MdbHandle *handle = m_pDatabase->m_pFile->handle.get();
    std::string name = qdb_host::AnsiToUtf8(strName);
    // libmdb matches table names without regard to letter case, as Jet does.
    qdb::dao::MdbTableDefPtr table(name.empty() ? nullptr : mdb_read_table_by_name(handle, name.data(), MDB_TABLE));
    if (!table || !mdb_read_columns(table.get()))
        ThrowDaoException(DAOERR_OBJECT_NOT_FOUND, "Could not find the table '" + strName + "'.");

    std::vector<CDaoFieldInfo> fields;
    fields.reserve(table->num_cols);
    for (guint i = 0; i < table->num_cols; ++i)
        fields.push_back(FieldInfoFromColumn(static_cast<const MdbColumn *>(g_ptr_array_index(table->columns, i))));
    m_fields = std::move(fields);
    m_strName = qdb_host::Utf8ToAnsi(table->name);
    m_bOpen = TRUE;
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
    if (nIndex < 0 || nIndex >= GetFieldCount())
        ThrowDaoException(DAOERR_ITEM_NOT_FOUND, "Item not found in this collection.");
    return m_fields[static_cast<size_t>(nIndex)];
}

void CDaoTableDef::GetFieldInfo(int nIndex, CDaoFieldInfo &fieldinfo, DWORD dwInfoOptions) const
{
    const CDaoFieldInfo &field = CheckedField(nIndex);
    fieldinfo.m_strName = field.m_strName;
    fieldinfo.m_nType = field.m_nType;
    fieldinfo.m_lSize = field.m_lSize;
    if (dwInfoOptions & (AFX_DAO_SECONDARY_INFO | AFX_DAO_ALL_INFO)) {
        fieldinfo.m_nOrdinalPosition = field.m_nOrdinalPosition;
        fieldinfo.m_bRequired = field.m_bRequired;
    }
}

void CDaoTableDef::GetFieldInfo(LPCTSTR lpszName, CDaoFieldInfo &fieldinfo, DWORD dwInfoOptions) const
{
    short count = GetFieldCount();
    int index = 0;
    while (index < count && m_fields[static_cast<size_t>(index)].m_strName.CompareNoCase(lpszName ? lpszName : "") != 0)
        ++index;
    GetFieldInfo(index, fieldinfo, dwInfoOptions);
}
