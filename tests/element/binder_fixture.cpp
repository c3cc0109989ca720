/*
 * Gives element tests a scratch table on PostgreSQL, MariaDB or SQLite, and a recorder for the
 * trace points emitted while a test runs. A BinderServerCase picks the server and column types;
 * the BinderTable built from it copies a Jet fixture, adds a data source to the private ODBC ini
 * file, connects and creates the table. A step that cannot go on leaves its reason in m_missing
 * and ends construction. The query helpers share the raw connection opened there, so they need a
 * construction that got that far.
 */
#include "element/binder_fixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "trace.h"

namespace qdbtest {

namespace {

// The trace sink is a plain function with no context argument, so Record finds its object through
// this pointer.
TraceRecorder *g_recorder = nullptr;

std::string MariaDbTurnLockFile()
{
    // Unset and empty both fall back to /tmp; a value of /srv/q gives
    // /srv/q/qdb-element-mariadb-table1.lock.
    const char *servers = std::getenv("QDB_SERVERS_DIR");
    return std::string(servers && *servers ? servers : "/tmp") + "/qdb-element-mariadb-table1.lock";
}

} // namespace

// Installing the sink returns the one it replaces, which is kept so that the destructor can put it
// back.
TraceRecorder::TraceRecorder() : m_previous(reinterpret_cast<void *>(QdbSetElementTraceSink(&Record)))
{
    g_recorder = this;
}

TraceRecorder::~TraceRecorder()
{
    g_recorder = nullptr;
    QdbSetElementTraceSink(reinterpret_cast<QDB_ELEMENT_TRACE_SINK>(m_previous));
}

void TraceRecorder::Record(const char *funcName, unsigned long nID, const char *statusName, const char *message)
{
    // A null status becomes an empty string with general set to true, which keeps it distinct from
    // a status that was passed but empty.
    g_recorder->m_points.push_back(
        {funcName, nID, statusName ? statusName : "", statusName == nullptr, message ? message : ""});
}

std::vector<std::string> TraceRecorder::Statements() const
{
    std::vector<std::string> statements;
    for (const Point &point : m_points)
        if (point.general && point.funcName == "CDBBind::ExecuteSQL()")
            statements.push_back(point.message);
    return statements;
}

// Matches case-sensitive substrings; an empty text matches as soon as one point has been recorded.
bool TraceRecorder::Mentions(const std::string &text) const
{
    for (const Point &point : m_points)
        if (point.funcName.find(text) != std::string::npos || point.status.find(text) != std::string::npos ||
            point.message.find(text) != std::string::npos)
            return true;
    return false;
}

std::vector<BinderServerCase> BinderServerCases(bool withMariaDb)
{
    std::vector<BinderServerCase> cases = {
        {"PostgreSQL", BinderServerCase::postgres,
         "A varchar(50), B varchar(100), C smallint, D smallint, E integer PRIMARY KEY, F double precision, "
         "G date, H numeric(19,4), I boolean"},
        {"SQLite", BinderServerCase::sqlite,
         "A text, B text, C integer, D integer, E integer PRIMARY KEY, F double, G text, H numeric, I integer"},
    };
    if (withMariaDb)
        cases.push_back({"MariaDB", BinderServerCase::mariadb,
                         "A varchar(50), B varchar(100), C tinyint unsigned, D smallint, E int PRIMARY KEY, "
                         "F double, G date, H decimal(19,4), I tinyint"});
    return cases;
}

BinderTable::BinderTable(const BinderServerCase &server) : m_case(server)
{
    const OdbcIniFiles &ini = PrivateOdbcIni();
    m_jetFile = JetFixturesDir().empty() ? std::string() : CopyJetFixture("jet4-types.mdb", m_folder);
    // Stopping here leaves m_raw null, so the destructor has no table to drop.
    if (m_jetFile.empty()) {
        m_missing = "the Jet fixtures are missing: " + FixturesDir() + "/jet";
        return;
    }
    switch (server.kind) {
    case BinderServerCase::postgres: {
        m_server = PostgresServer();
        if (!m_server.available())
            break;
        // The binder's own data source reaches the schema through its search path.
        m_schema = FreshName("qdb_element");
        m_dsn = FreshName("QdbElementPg");
        // Appending keeps the existing sections, and the leading newline starts the header on its
        // own line. The stream closes with this case block, so the section is on disk before the
        // connection is opened.
        std::ofstream dsn(ini.userFile(), std::ios::app);
        dsn << "\n[" << m_dsn << "]\nDriver="
            << (server.clientEncoding ? "PostgreSQL ANSI" : IniValue(ini.userFile(), m_server.dsn, "Driver"))
            << "\nServername=" << IniValue(ini.userFile(), m_server.dsn, "Servername")
            << "\nPort=" << IniValue(ini.userFile(), m_server.dsn, "Port")
            << "\nDatabase=" << IniValue(ini.userFile(), m_server.dsn, "Database") << "\nConnSettings=";
        // Both settings share the ConnSettings line: LATIN1 gives "SET client_encoding TO
        // 'LATIN1'; SET search_path TO " and the schema name.
        if (server.clientEncoding)
            dsn << "SET client_encoding TO '" << server.clientEncoding << "'; ";
        dsn << "SET search_path TO " << m_schema << "\n";
        // Qualified by schema because, without a client encoding, the raw connection uses the
        // server's own data source, which lacks this search path.
        m_table = m_schema + ".table1";
        if (server.clientEncoding)
            m_server.dsn = m_dsn;
        break;
    }
    case BinderServerCase::mariadb:
        m_server = MariaDbServer();
        if (!m_server.available())
            break;
        // One TABLE1 in the shared database: tests of every process take turns,
        // through a lock file in the servers' folder, which is the running
        // user's (one fixed file under /tmp may be another user's, unopenable).
        m_lockFd = ::open(MariaDbTurnLockFile().c_str(), O_RDWR | O_CREAT, 0666);
        // Blocks until the current holder lets go; the lock is then held until the destructor
        // closes the descriptor.
        if (m_lockFd >= 0)
            ::flock(m_lockFd, LOCK_EX);
        m_dsn = m_server.dsn;
        m_table = "TABLE1";
        // An encoding needs its own data source with CHARSET set, and the raw connection is
        // switched to it as well.
        if (server.clientEncoding) {
            m_dsn = FreshName("QdbElementMaria");
            std::ofstream(ini.userFile(), std::ios::app)
                << "\n[" << m_dsn << "]\nDriver=" << IniValue(ini.userFile(), m_server.dsn, "Driver")
                << "\nServer=" << IniValue(ini.userFile(), m_server.dsn, "Server")
                << "\nPort=" << IniValue(ini.userFile(), m_server.dsn, "Port")
                << "\nDatabase=" << IniValue(ini.userFile(), m_server.dsn, "Database")
                << "\nCHARSET=" << server.clientEncoding << "\n";
            m_server.dsn = m_dsn;
        }
        break;
    case BinderServerCase::sqlite:
        m_dsn = FreshName("QdbElementSqlite");
        // Tracefile makes the driver write the log that SentOffset and SentSince read.
        std::ofstream(ini.userFile(), std::ios::app)
            << "\n[" << m_dsn << "]\nDriver=SQLite3\nDatabase=" << m_folder.file("element.db")
            << "\nTracefile=" << m_folder.file("sent.sql") << "\n";
        m_server.name = "SQLite";
        m_server.dsn = m_dsn;
        m_table = "TABLE1";
        break;
    }
    if (!m_server.available()) {
        m_missing = m_server.missing();
        return;
    }
    m_raw = std::make_unique<RawOdbc>(m_server);
    if (!m_raw->ok()) {
        m_missing = m_raw->error();
        return;
    }
    // Only PostgreSQL sets a schema, and it must exist before the table named inside it is
    // created.
    if (!m_schema.empty()) {
        EXPECT_TRUE(m_raw->Exec("CREATE SCHEMA " + m_schema)) << m_raw->error();
    }
    // A run that ended without its destructor can leave TABLE1 behind, which would make the CREATE
    // below fail.
    if (server.kind == BinderServerCase::mariadb)
        m_raw->Exec("DROP TABLE IF EXISTS TABLE1");
    m_ok = m_raw->Exec("CREATE TABLE " + m_table + " (" + server.columns + ")");
    if (!m_ok)
        m_missing = m_raw->error();
}

// The order matters: the table is dropped and the connection closed before the lock goes, or the
// next process could create its TABLE1 and lose it to this drop.
BinderTable::~BinderTable()
{
    if (m_raw && m_raw->ok()) {
        if (!m_schema.empty())
            m_raw->Exec("DROP SCHEMA " + m_schema + " CASCADE");
        else
            m_raw->Exec("DROP TABLE " + m_table);
    }
    m_raw.reset();
    if (m_lockFd >= 0)
        ::close(m_lockFd); // releases the lock
}

// The column text goes into the SELECT unquoted; key 7 ends the query with "WHERE E = 7".
std::string BinderTable::Value(const std::string &column, long key)
{
    return m_raw->Scalar("SELECT " + column + " FROM " + m_table + " WHERE E = " + std::to_string(key));
}

long BinderTable::SentOffset() const
{
    // Opening at the end makes tellg the file size; with no log yet the result is 0, so SentSince
    // reads from the start.
    std::ifstream trace(m_folder.file("sent.sql"), std::ios::ate);
    return trace ? static_cast<long>(trace.tellg()) : 0;
}

std::vector<std::string> BinderTable::SentSince(long offset) const
{
    // The driver logs "-- sqlite3_prepare_v2: <text>" for every statement it compiles.
    const std::string prefix = "-- sqlite3_prepare_v2: ";
    std::vector<std::string> sent;
    std::ifstream trace(m_folder.file("sent.sql"));
    trace.seekg(offset);
    // "-- sqlite3_prepare_v2: SELECT 1" yields "SELECT 1". Lines without the prefix are skipped,
    // including the later lines of a statement that spans several.
    for (std::string line; std::getline(trace, line);)
        if (line.compare(0, prefix.size(), prefix) == 0)
            sent.push_back(line.substr(prefix.size()));
    return sent;
}

std::vector<long> BinderTable::Keys()
{
    std::vector<long> keys;
    // A null key is reported as -1 instead of being dropped, so the result has one entry per row.
    for (const auto &value : m_raw->Column("SELECT E FROM " + m_table + " ORDER BY E"))
        keys.push_back(value ? std::strtol(value->c_str(), nullptr, 10) : -1);
    return keys;
}

// Both arguments are raw SQL lists, so string values must bring their own quotes. A failed insert
// marks the test as failed but lets it continue.
void BinderTable::Insert(const std::string &columns, const std::string &values)
{
    EXPECT_TRUE(m_raw->Exec("INSERT INTO " + m_table + " (" + columns + ") VALUES (" + values + ")")) << m_raw->error();
}

} // namespace qdbtest
