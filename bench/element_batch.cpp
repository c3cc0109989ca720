// A batch of 10,000 pending elements written by CDBBind to PostgreSQL, beside
// the same INSERT statements sent with plain ODBC calls, in the same run.
// Needs the test servers (source the env.sh of scripts/test-servers.sh) and
// the shared Jet fixtures; without them it says so and measures nothing.
#include <sql.h>
#include <sqlext.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <qdb/qdb.h>

#include "bench_support.h"

namespace {

const int kElements = 10000;

std::string Env(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA; }

SQLCHAR *Text(const std::string &text) { return reinterpret_cast<SQLCHAR *>(const_cast<char *>(text.c_str())); }

// A plain ODBC connection: environment and connection handle, freed together.
class PlainConnection {
public:
    PlainConnection(const std::string &dsn, const std::string &user, const std::string &password)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
        m_ok = Ok(SQLConnect(m_dbc, Text(dsn), SQL_NTS, Text(user), SQL_NTS, Text(password), SQL_NTS));
    }
    ~PlainConnection()
    {
        if (m_ok)
            SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    PlainConnection(const PlainConnection &) = delete;
    PlainConnection &operator=(const PlainConnection &) = delete;

    bool ok() const { return m_ok; }
    // One statement on a statement handle of its own.
    bool Exec(const std::string &sql)
    {
        SQLHSTMT statement = SQL_NULL_HSTMT;
        if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &statement)))
            return false;
        bool done = Ok(SQLExecDirect(statement, Text(sql), static_cast<SQLINTEGER>(sql.size())));
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        return done;
    }

private:
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_ok = false;
};

// TABLE1 with the Jet fixture's columns, in a schema of the run's own on the
// PostgreSQL test server, and a data source whose search path finds it.
struct Setting {
    std::string dsn;
    std::string schema;
    std::string jetFile;
    std::unique_ptr<qdbbench::TempFolder> folder;
    std::unique_ptr<PlainConnection> owner; // the test user, who makes and empties the table
};

Setting *g_setting = nullptr;

// Empty outside the measured part, so each batch inserts into an empty table.
void EmptyTable(benchmark::State &state)
{
    state.PauseTiming();
    if (!g_setting->owner->Exec("TRUNCATE " + g_setting->schema + ".table1"))
        state.SkipWithError("cannot empty the table");
    state.ResumeTiming();
}

std::string Statement(int key)
{
    char text[128];
    std::snprintf(text, sizeof text, "INSERT INTO TABLE1 (E,A,F) VALUES (%d,'element %d',%d.500000)", key, key, key);
    return text;
}

void ElementBatch_qdb(benchmark::State &state)
{
    CDBBind::SetPassword(Env("QDB_ADMIN_PASSWORD").c_str());
    CDBBind binder(g_setting->dsn.c_str(), "Table1", g_setting->jetFile.c_str(), "E", 0);
    binder.SetLimitProcRowCount(kElements);
    std::vector<CString> keys, names, weights;
    for (int key = 1; key <= kElements; ++key) {
        keys.emplace_back(std::to_string(key));
        names.emplace_back("element " + std::to_string(key));
        weights.emplace_back(std::to_string(key) + ".5");
    }
    for (int key = 1; key <= kElements; ++key) {
        const unsigned long id = static_cast<unsigned long>(key);
        binder.SetRegistElementInfo(id, "E", &keys[key - 1], ADD);
        binder.SetRegistElementInfo(id, "A", &names[key - 1], ADD);
        binder.SetRegistElementInfo(id, "F", &weights[key - 1], ADD);
    }
    for (auto _ : state) {
        EmptyTable(state);
        if (!binder.ExecuteSQL()) {
            state.SkipWithError("the batch failed");
            break;
        }
        state.PauseTiming();
        for (unsigned long id = 1; id <= kElements; ++id)
            binder.SetChangeElementStatus(id, ADD);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

void ElementBatch_raw(benchmark::State &state)
{
    PlainConnection conn(g_setting->dsn, "Admin", Env("QDB_ADMIN_PASSWORD"));
    if (!conn.ok()) {
        state.SkipWithError("cannot connect as Admin");
        return;
    }
    std::vector<std::string> statements;
    for (int key = 1; key <= kElements; ++key)
        statements.push_back(Statement(key));
    for (auto _ : state) {
        EmptyTable(state);
        for (const std::string &sql : statements) {
            if (!conn.Exec(sql)) {
                state.SkipWithError("a statement failed");
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

// Prepares the setting; an empty text when it is ready, else what is missing.
std::string Prepare(Setting &setting)
{
    if (Env("QDB_PG_DSN").empty() || Env("ODBCINI").empty())
        return "no PostgreSQL test server: start scripts/test-servers.sh and source its env.sh";
    const std::string fixture = std::string(QDB_BENCH_FIXTURES_DIR) + "/jet/jet4-types.mdb";
    if (!std::filesystem::exists(fixture))
        return "the Jet fixtures are missing: " + std::string(QDB_BENCH_FIXTURES_DIR) + "/jet";
    setting.folder = std::make_unique<qdbbench::TempFolder>();
    setting.jetFile = setting.folder->file("types.mdb");
    std::filesystem::copy_file(fixture, setting.jetFile);

    // A private copy of the user's ini file with the run's data source, chosen
    // before the first ODBC call.
    const std::string ini = setting.folder->file("odbc.ini");
    std::filesystem::copy_file(Env("ODBCINI"), ini);
    setting.schema = "qdb_bench_" + std::to_string(getpid());
    setting.dsn = "QdbBenchElement" + std::to_string(getpid());
    std::ofstream(ini, std::ios::app) << "\n[" << setting.dsn
                                      << "]\nDriver=PostgreSQL Unicode\nServername=" << Env("QDB_PG_HOST")
                                      << "\nPort=" << Env("QDB_PG_PORT") << "\nDatabase=" << Env("QDB_PG_DATABASE")
                                      << "\nConnSettings=SET search_path TO " << setting.schema << "\n";
    setenv("ODBCINI", ini.c_str(), 1);

    setting.owner = std::make_unique<PlainConnection>(Env("QDB_PG_DSN"), Env("QDB_PG_USER"), Env("QDB_PG_PASSWORD"));
    if (!setting.owner->ok() || !setting.owner->Exec("CREATE SCHEMA " + setting.schema) ||
        !setting.owner->Exec("CREATE TABLE " + setting.schema +
                             ".table1 (A varchar(50), B varchar(100), C smallint, D smallint, E integer PRIMARY KEY, "
                             "F double precision, G date, H numeric(19,4), I boolean)"))
        return "cannot create the benchmark's table on the PostgreSQL test server";
    return std::string();
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    Setting setting;
    const std::string missing = Prepare(setting);
    if (!missing.empty()) {
        std::printf("element_batch skipped: %s\n", missing.c_str());
        return 0;
    }
    g_setting = &setting;
    benchmark::RegisterBenchmark("ElementBatch_qdb", ElementBatch_qdb)->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RegisterBenchmark("ElementBatch_raw", ElementBatch_raw)->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    setting.owner->Exec("DROP SCHEMA " + setting.schema + " CASCADE");
    return 0;
}
