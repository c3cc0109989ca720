#include <cstring>
#include <string>

#include <odbcinst.h>
#include <new>

#include "odbc_call.h"
#include "odbc_installer.h"
#include "qdb/odbc/connection.h"

using qdb_odbc::Refused;

namespace {

// A zero-separated attribute list that must fit, with the zero byte that ends
// the list, into a buffer of a fixed size; a longer list is refused rather
// than cut, so that no half-written data source is registered.
class AttributeList {
public:
    explicit AttributeList(size_t capacity) : m_capacity(capacity) {}

    // Adds "key=value" (nothing for a NULL value); false when it does not fit.
    bool Add(const char *key, const char *value)
    {
        if (!value)
            return true;
        const size_t added = std::strlen(key) + 1 + std::strlen(value) + 1;
        if (m_text.size() + added + 1 > m_capacity) {
            m_fits = false;
            return false;
        }
        m_text.append(key).append(1, '=').append(value).append(1, '\0');
        return true;
    }

    bool fits() const { return m_fits; }
    // The list; the string's own terminator is the zero byte that ends it.
    const char *text() const { return m_text.c_str(); }

private:
    size_t m_capacity;
    std::string m_text;
    bool m_fits = true;
};

// The installer writes each argument into an ini file as it stands, so an
// argument must not be able to add entries of its own there: a line break
// would begin another key (a Driver= that the next Connect loads) or a whole
// section. NULL arguments are left to the callers' own checks.
bool IsOneLine(const char *text) { return !text || !std::strpbrk(text, "\r\n"); }

template <typename... Texts> bool AreOneLine(const Texts *...texts) { return (IsOneLine(texts) && ...); }

// A data-source name is also a section header ([name]) and a key of the list
// of data sources (name=driver), so it holds no bracket and no equals sign.
bool IsDataSourceName(const char *dsn) { return IsOneLine(dsn) && !std::strpbrk(dsn, "[]="); }

// Neither the attributes nor the installer's texts are told: they may hold a password.
int Install(const char *operation, WORD request, const char *driver, const char *attributes)
{
    if (qdb_odbc::OdbcConfigDataSource(request, driver, attributes))
        return TRUE;
    return Refused(operation, "the ODBC installer did not register the data source");
}

const char kNotOneLine[] = "an argument holds a line break, or the data-source name a bracket or an equals sign";

// A system data source of a database server, with the attributes that are given.
int RegisterServer(const char *operation, size_t capacity, const char *driver, const char *dsn, const char *server,
                   const char *database, const char *uid, const char *pwd)
{
    AttributeList attributes(capacity);
    attributes.Add("DSN", dsn);
    attributes.Add("Server", server);
    attributes.Add("Database", database);
    attributes.Add("UID", uid);
    attributes.Add("PWD", pwd);
    if (!attributes.fits())
        return Refused(operation, "the attributes do not fit the installer's buffer");
    return Install(operation, ODBC_ADD_SYS_DSN, driver, attributes.text());
}

} // namespace

int CDBConn::RegisterDSN(const char *szDSN, const char *szDriver, const char *szServer, const char *szDatabase,
                         const char *szUID, const char *szPWD)
try {
    static const char kOperation[] = "CDBConn::RegisterDSN";
    if (!szDSN || !szDriver || !szServer)
        return Refused(kOperation, "the data-source name, the driver or the server is NULL");
    if (!IsDataSourceName(szDSN) || !AreOneLine(szDriver, szServer, szDatabase, szUID, szPWD))
        return Refused(kOperation, kNotOneLine);
    return RegisterServer(kOperation, 1024, szDriver, szDSN, szServer, szDatabase, szUID, szPWD);
} catch (const std::bad_alloc &) {
    return FALSE;
}

int CDBConn::RegisterDSNMySQL(const char *szDSN, const char *szServer, const char *szDatabase, const char *szUID,
                              const char *szPWD)
try {
    static const char kOperation[] = "CDBConn::RegisterDSNMySQL";
    if (!szDSN || !szServer || !szDatabase || !szUID || !szPWD)
        return Refused(kOperation, "an argument is NULL");
    if (!IsDataSourceName(szDSN) || !AreOneLine(szServer, szDatabase, szUID, szPWD))
        return Refused(kOperation, kNotOneLine);
    return RegisterServer(kOperation, 512, "MySQL Driver", szDSN, szServer, szDatabase, szUID, szPWD);
} catch (const std::bad_alloc &) {
    return FALSE;
}

int CDBConn::RegisterAccessDSN(const char *szDSN, const char *szPath, int bCreate)
try {
    static const char kDriver[] = "Microsoft Access Driver (*.mdb)";
    static const char kOperation[] = "CDBConn::RegisterAccessDSN";
    if (!szDSN || !szPath)
        return Refused(kOperation, "the data-source name or the path is NULL");
    // Both are joined into one ";"-separated text, where a ";" of their own
    // would begin another attribute.
    if (!IsDataSourceName(szDSN) || !IsOneLine(szPath) || std::strchr(szDSN, ';') || std::strchr(szPath, ';'))
        return Refused(kOperation, "the data-source name or the path holds a line break, \";\" or a bracket");
    // Folders are separated by "/" here; a path written with "\" still works.
    const char *separator = std::strrchr(szPath, '/');
    const char *backslash = std::strrchr(szPath, '\\');
    if (!separator || (backslash && backslash > separator))
        separator = backslash;
    if (!separator)
        return Refused(kOperation, "the path names no folder");

    // One text of ";"-separated pairs; the embedded zero and the string's own
    // terminator end the list.
    std::string attributes = std::string("DSN=") + szDSN + ";DESCRIPTION=" + szDSN +
                             ";FileType=Access;DataDirectory=" + std::string(szPath, separator) + ";DBQ=" + szPath +
                             ";MaxScanRows=20";
    if (!Install(kOperation, ODBC_ADD_DSN, kDriver, std::string(attributes).append(1, '\0').c_str()))
        return FALSE;
    if (bCreate) {
        attributes.append(";CREATE_DB=").append(szPath).append(1, '\0');
        if (!Install(kOperation, ODBC_ADD_DSN, kDriver, attributes.c_str()))
            return FALSE;
    }
    return TRUE;
} catch (const std::bad_alloc &) {
    return FALSE;
}
