/*
 * Talks to a data source through plain ODBC calls, over one connection made in the constructor and
 * held until the destructor. Each statement runs on a fresh handle that is freed on return, so no
 * cursor outlives the call that opened it. A failure is turned into text from the handle's first
 * diagnostic record and kept in m_error. Later successes do not clear that text, so it is
 * meaningful only right after a call that failed.
 */
#include "odbc/raw_odbc.h"

#include <sql.h>
#include <sqlext.h>

namespace qdbtest {
namespace {

// SQL_NO_DATA counts as success because under ODBC 3 a searched UPDATE or DELETE that touches no
// row returns it from SQLExecDirect.
bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA; }

// A statement handle freed when it goes out of scope.
struct Statement {
    explicit Statement(void *dbc) { SQLAllocHandle(SQL_HANDLE_STMT, dbc, &handle); }
    ~Statement()
    {
        if (handle)
            SQLFreeHandle(SQL_HANDLE_STMT, handle);
    }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    SQLHSTMT handle = nullptr;
};

SQLCHAR *Text(const std::string &text) { return reinterpret_cast<SQLCHAR *>(const_cast<char *>(text.c_str())); }

} // namespace

RawOdbc::RawOdbc(const OdbcServer &server)
{
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
    // The version has to be set before a connection handle can be allocated from the environment.
    SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
    if (!Ok(SQLConnect(m_dbc, Text(server.dsn), SQL_NTS, Text(server.user), SQL_NTS, Text(server.password), SQL_NTS))) {
        // The diagnostics belong to the handle, so they are read before it is freed; the null
        // m_dbc is then what makes ok() false.
        m_error = "connect to " + server.dsn + ": " + Diagnostics(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        m_dbc = nullptr;
    }
}

RawOdbc::~RawOdbc()
{
    if (m_dbc) {
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    }
    if (m_env)
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
}

std::string RawOdbc::Diagnostics(short handleType, void *handle)
{
    SQLCHAR state[6] = "", message[1024] = "";
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(handleType, handle, 1, state, &native, message, sizeof message, &length);
    return std::string(reinterpret_cast<char *>(state)) + " " + reinterpret_cast<char *>(message);
}

bool RawOdbc::Exec(const std::string &sql)
{
    Statement statement(m_dbc);
    if (Ok(SQLExecDirect(statement.handle, Text(sql), SQL_NTS)))
        return true;
    m_error = sql + ": " + Diagnostics(SQL_HANDLE_STMT, statement.handle);
    return false;
}

bool RawOdbc::ExecWithBinary(const std::string &sql, const std::string &bytes)
{
    Statement statement(m_dbc);
    SQLLEN length = static_cast<SQLLEN>(bytes.size());
    // Binding stores the addresses of the data and of length, not their contents, so both must
    // stay alive until SQLExecDirect has returned.
    if (Ok(SQLBindParameter(statement.handle, 1, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY, bytes.size(), 0,
                            const_cast<char *>(bytes.data()), length, &length)) &&
        Ok(SQLExecDirect(statement.handle, Text(sql), SQL_NTS)))
        return true;
    m_error = sql + ": " + Diagnostics(SQL_HANDLE_STMT, statement.handle);
    return false;
}

std::vector<std::optional<std::string>> RawOdbc::Column(const std::string &sql, bool binary)
{
    std::vector<std::optional<std::string>> values;
    Statement statement(m_dbc);
    if (!Ok(SQLExecDirect(statement.handle, Text(sql), SQL_NTS))) {
        m_error = sql + ": " + Diagnostics(SQL_HANDLE_STMT, statement.handle);
        return values;
    }
    const SQLSMALLINT type = binary ? SQL_C_BINARY : SQL_C_CHAR;
    while (SQLFetch(statement.handle) == SQL_SUCCESS) {
        // Read in pieces: the value may be larger than any one buffer.
        std::string value;
        char chunk[65536];
        SQLLEN indicator = 0;
        bool isNull = false;
        for (;;) {
            const SQLRETURN rc = SQLGetData(statement.handle, 1, type, chunk, sizeof chunk, &indicator);
            if (rc == SQL_NO_DATA || !Ok(rc))
                break;
            if (indicator == SQL_NULL_DATA) {
                isNull = true;
                break;
            }
            // A text read spends one byte of the buffer on its terminator. A binary value of
            // 100000 bytes first reports 100000, more than the room of 65536, so 65536 bytes are
            // appended; the next call reports the remaining 34464 and ends with SQL_SUCCESS.
            const size_t room = binary ? sizeof chunk : sizeof chunk - 1;
            const size_t got = (indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) > room)
                                   ? room
                                   : static_cast<size_t>(indicator);
            value.append(chunk, got);
            if (rc == SQL_SUCCESS)
                break;
        }
        values.push_back(isNull ? std::nullopt : std::optional<std::string>(value));
    }
    return values;
}

std::string RawOdbc::Scalar(const std::string &sql)
{
    const auto values = Column(sql);
    if (values.empty())
        return "<none>";
    return values.front().value_or("<null>");
}

} // namespace qdbtest
