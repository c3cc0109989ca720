// qdb dsn list, add and test: registrations read back from the ini files and
// through a second, raw ODBC connection; connection tests against SQLite and
// the test servers, with the password from the environment or a prompt, and
// a wrong password told by the driver's state without the password; what an
// ordinary user's registration writes, and where.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "odbc/raw_odbc.h"
#include "odbc/servers.h"
#include "support/jet_fixture.h"
#include "tools/tool_process.h"

namespace {

using qdbtest::RunQdb;

class ToolDsn : public ::testing::Test {
protected:
    void SetUp() override { m_ini = &qdbtest::PrivateOdbcIni(); }

    const qdbtest::OdbcIniFiles *m_ini = nullptr;
    qdbtest::TempDir m_dir;
};

TEST_F(ToolDsn, AddWritesASystemDataSourceThatListAndASecondConnectionSee)
{
    const std::string dsn = qdbtest::FreshName("QdbToolParts");
    const std::string database = m_dir.file("parts.db");
    const auto add = RunQdb(
        {"dsn", "add", dsn, "--driver", "SQLite3", "--server", "localhost", "--database", database, "--user", "maker"});
    EXPECT_EQ(add.status, 0) << add.err;
    EXPECT_EQ(add.out, dsn + ": registered as a system data source in " + m_ini->systemFile() + "\n");
    EXPECT_EQ(qdbtest::IniValue(m_ini->systemFile(), dsn, "Database"), database);
    bool found = true;
    qdbtest::IniValue(m_ini->systemFile(), dsn, "PWD", &found);
    EXPECT_FALSE(found) << "no password is written";

    qdbtest::OdbcServer server;
    server.name = "SQLite";
    server.dsn = dsn;
    qdbtest::RawOdbc raw(server);
    ASSERT_TRUE(raw.ok()) << raw.error();
    EXPECT_TRUE(raw.Exec("CREATE TABLE seen(a)"));

    const auto list = RunQdb({"dsn", "list", "--format", "csv"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("\n" + dsn + ",SQLite3,system," + m_ini->systemFile() + "\n"), std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("\n" + m_ini->sqlite().dsn + ",SQLite3,user," + m_ini->userFile() + "\n"),
              std::string::npos)
        << list.out;

    const auto test = RunQdb({"dsn", "test", dsn});
    EXPECT_EQ(test.status, 0) << test.err;
    EXPECT_EQ(test.out, dsn + ": connected\n");
}

TEST_F(ToolDsn, AnAccessDataSourceIsTheUsersOwn)
{
    QDB_REQUIRE_JET_FIXTURES();
    const std::string dsn = qdbtest::FreshName("QdbToolAccess");
    const std::string file = qdbtest::CopyJetFixture("jet4-types.mdb", m_dir);
    const auto add = RunQdb({"dsn", "add", dsn, "--access", file});
    EXPECT_EQ(add.status, 0) << add.err;
    EXPECT_EQ(add.out, dsn + ": registered as a user data source in " + m_ini->userFile() + "\n");
    EXPECT_EQ(qdbtest::IniValue(m_ini->userFile(), dsn, "DBQ"), file);
    EXPECT_FALSE(qdbtest::IniHasSection(m_ini->systemFile(), dsn));
}

// Against each server: the right password from QDB_PASSWORD connects; a wrong
// one fails with the driver's state and message, never the password itself.
class ToolDsnServer : public ToolDsn, public ::testing::WithParamInterface<const char *> {
protected:
    qdbtest::OdbcServer Server() const
    {
        return std::string(GetParam()) == "PostgreSQL" ? qdbtest::PostgresServer() : qdbtest::MariaDbServer();
    }
};

TEST_P(ToolDsnServer, TheRightPasswordConnectsAndAWrongOneIsToldByTheDriversState)
{
    const qdbtest::OdbcServer server = Server();
    QDB_REQUIRE_ODBC_SERVER(server);
    const auto right = RunQdb({"dsn", "test", server.dsn, "--user", server.user}, {"QDB_PASSWORD=" + server.password});
    EXPECT_EQ(right.status, 0) << right.err;
    EXPECT_EQ(right.out, server.dsn + ": connected\n");

    const std::string wrong = "Wrong-" + qdbtest::FreshName("pw");
    const auto refused = RunQdb({"dsn", "test", server.dsn, "--user", server.user}, {"QDB_PASSWORD=" + wrong});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    ASSERT_EQ(qdbtest::Lines(refused.err).size(), 1u) << refused.err;
    EXPECT_NE(refused.err.find("qdb: dsn test " + server.dsn + ": cannot connect"), std::string::npos) << refused.err;
    const char *state = std::string(GetParam()) == "PostgreSQL" ? "08001" : "28000";
    EXPECT_NE(refused.err.find(state), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find(wrong), std::string::npos) << refused.err;
}

// Typed at the prompt, on the terminal, without echo.
TEST_P(ToolDsnServer, ThePasswordCanBeTypedAtAPromptThatDoesNotEchoIt)
{
    const qdbtest::OdbcServer server = Server();
    QDB_REQUIRE_ODBC_SERVER(server);
    bool typed = false;
    const auto run =
        qdbtest::RunQdbOnTerminal({"dsn", "test", server.dsn, "--user", server.user, "--ask-password"}, {},
                                  [&](const std::string &shown, int master) {
                                      if (shown.find("Password for " + server.dsn + ": ") == std::string::npos)
                                          return true;
                                      const std::string line = server.password + "\n";
                                      typed =
                                          write(master, line.data(), line.size()) == static_cast<ssize_t>(line.size());
                                      return false;
                                  });
    EXPECT_TRUE(typed);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find(server.dsn + ": connected"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(server.password), std::string::npos) << "echoed: " << run.out;
}

INSTANTIATE_TEST_SUITE_P(Servers, ToolDsnServer, ::testing::Values("PostgreSQL", "MariaDB"));

// An ordinary user (here: the tool run as nobody when the test runs as root)
// may not write the system odbc.ini: a server's data source is refused, with
// the file named, and nothing is written; an Access data source goes into the
// user's own file.
TEST_F(ToolDsn, AnOrdinaryUsersAddWritesOnlyTheUsersOwnFile)
{
    namespace fs = std::filesystem;
    const std::string system = m_dir.file("system");
    const std::string user = m_dir.file("user");
    fs::create_directories(system);
    fs::create_directories(user);
    fs::copy_file(m_ini->driversFile(), system + "/odbcinst.ini");
    {
        std::ofstream(system + "/odbc.ini") << "";
    }
    const bool root = geteuid() == 0;
    // The system folder as root leaves it (read-only to others); the user's open to the user.
    chmod(m_dir.path().c_str(), 0755);
    chmod(system.c_str(), root ? 0755 : 0555);
    chmod((system + "/odbc.ini").c_str(), 0444);
    chmod(user.c_str(), root ? 0777 : 0755);
    // The folder is writable again when the test ends, so that it can be removed.
    const std::unique_ptr<const char, void (*)(const char *)> reopen(system.c_str(),
                                                                     [](const char *path) { chmod(path, 0755); });
    const std::vector<std::string> settings{"ODBCSYSINI=" + system, "ODBCINI=" + user + "/odbc.ini"};
    const auto asOrdinaryUser = [&](std::vector<std::string> arguments) {
        if (!root)
            return RunQdb(arguments, settings);
        arguments.insert(arguments.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", QDB_TOOL_PROGRAM});
        return qdbtest::RunProcess("setpriv", arguments, settings);
    };

    const std::string dsn = qdbtest::FreshName("QdbToolOrdinary");
    const auto server = asOrdinaryUser({"dsn", "add", dsn, "--driver", "SQLite3", "--server", "localhost"});
    EXPECT_EQ(server.status, 1);
    EXPECT_NE(server.err.find("the ODBC installer refused a system data source in " + system + "/odbc.ini"),
              std::string::npos)
        << server.err;
    EXPECT_EQ(qdbtest::FileBytes(system + "/odbc.ini"), "");

    if (qdbtest::JetFixturesDir().empty())
        return;
    const std::string jet = qdbtest::CopyJetFixture("jet4-types.mdb", m_dir);
    chmod(jet.c_str(), 0644);
    const auto access = asOrdinaryUser({"dsn", "add", dsn, "--access", jet});
    EXPECT_EQ(access.status, 0) << access.err;
    EXPECT_EQ(qdbtest::IniValue(user + "/odbc.ini", dsn, "DBQ"), jet);
    EXPECT_EQ(qdbtest::FileBytes(system + "/odbc.ini"), "");
}

} // namespace
