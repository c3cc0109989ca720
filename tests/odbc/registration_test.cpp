// Data-source registration through the real unixODBC installer, for drivers
// without a setup library: each entry is read back from the private ini file
// and then used to connect.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <qdb/qdb.h>

#include "odbc_installer.h"
#include "odbc/drivers.h"

using namespace qdbtest;

namespace {

// Shared by the tests that register data sources. m_ini points at the private ini files, whose
// system and user parts receive the entries. The helpers look into those files with IniValue and
// IniHasSection instead of asking CDBConn, so a check does not rest on the class under test.
class RegistrationTest : public testing::Test {
protected:
    void SetUp() override { m_ini = &PrivateOdbcIni(); }

    // The entry's value, or "<absent>".
    std::string Entry(const std::string &file, const std::string &dsn, const std::string &key)
    {
        // A key that is present with an empty value gives "", so it stays distinct from one that
        // was never written.
        bool found = false;
        const std::string value = IniValue(file, dsn, key, &found);
        return found ? value : "<absent>";
    }
    // The file's bytes ("" when it is missing).
    static std::string ReadFile(const std::string &file)
    {
        std::ostringstream text;
        // A stream that failed to open inserts no characters, so str() stays empty for a missing
        // file; binary mode keeps line ends as they are stored.
        text << std::ifstream(file, std::ios::binary).rdbuf();
        return text.str();
    }
    bool Registered(const std::string &dsn)
    {
        // RegisterDSN entries are looked up in the system file and RegisterAccessDSN entries in
        // the user file, so proving that nothing was written takes both.
        return IniHasSection(m_ini->systemFile(), dsn) || IniHasSection(m_ini->userFile(), dsn);
    }
    // The registration calls write no port, and the test servers take other
    // ports when the default ones are busy: the entry is given the server's
    // port before anything connects through it.
    static bool AddServerPort(const std::string &file, const std::string &dsn, const OdbcServer &server)
    {
        return AddIniValue(file, dsn, "Port", server.port);
    }

    const OdbcIniFiles *m_ini = nullptr;
    TempDir m_folder;
};

// With a Jet fixture copied to the temporary folder as m_path.
class AccessRegistrationTest : public RegistrationTest {
protected:
    void SetUp() override
    {
        // The base step comes first because it sets m_ini, which the tests read without a null
        // check.
        RegistrationTest::SetUp();
        const std::string fixture = FixturesDir() + "/jet/jet4-types.mdb";
        if (!std::filesystem::exists(fixture))
            QDB_SKIP_OR_FAIL("the Jet fixtures are missing from " + FixturesDir() + "/jet");
        m_path = m_folder.file("proj.mdb");
        // Tests work on a copy, so a request to create a database at this path cannot alter the
        // fixture itself.
        std::filesystem::copy_file(fixture, m_path);
    }

    std::string m_path;
};

} // namespace

TEST_F(RegistrationTest, PostgresDataSourceWithEveryAttribute)
{
    const OdbcServer pg = PostgresServer();
    QDB_REQUIRE_ODBC_SERVER(pg);
    const std::string dsn = FreshName("QdbRegPgFull");
    ASSERT_TRUE(CDBConn::RegisterDSN(dsn.c_str(), "PostgreSQL Unicode", "127.0.0.1", pg.database.c_str(),
                                     pg.user.c_str(), pg.password.c_str()));

    const std::string file = m_ini->systemFile();
    EXPECT_EQ("PostgreSQL Unicode", Entry(file, dsn, "Driver"));
    EXPECT_EQ("127.0.0.1", Entry(file, dsn, "Server"));
    EXPECT_EQ("127.0.0.1", Entry(file, dsn, "Servername")) << "the key psqlODBC reads";
    EXPECT_EQ(pg.database, Entry(file, dsn, "Database"));
    EXPECT_EQ(pg.user, Entry(file, dsn, "UID"));
    EXPECT_EQ(pg.user, Entry(file, dsn, "Username"));
    EXPECT_EQ("<absent>", Entry(file, dsn, "PWD")) << "no password in clear in the ini file";
    EXPECT_EQ("<absent>", Entry(file, dsn, "Password"));
    EXPECT_FALSE(IniHasSection(m_ini->userFile(), dsn)) << "a system data source";

    ASSERT_TRUE(AddServerPort(file, dsn, pg));
    CDBConn conn;
    // The password is passed here because the entry holds none; the database is not passed, so the
    // query below shows that it was taken from the entry.
    ASSERT_TRUE(conn.Connect(dsn.c_str(), pg.user.c_str(), pg.password.c_str(), 10));
    EXPECT_EQ(pg.database, QueryText(conn, "SELECT current_database()"));
}

TEST_F(RegistrationTest, PostgresDataSourceWithoutOptionalAttributes)
{
    const OdbcServer pg = PostgresServer();
    QDB_REQUIRE_ODBC_SERVER(pg);
    const std::string dsn = FreshName("QdbRegPgBare");
    // Name, driver and server are the required arguments; a null for one of the others leaves its
    // key out instead of writing an empty value.
    ASSERT_TRUE(CDBConn::RegisterDSN(dsn.c_str(), "PostgreSQL Unicode", "127.0.0.1", nullptr, nullptr, nullptr));

    const std::string file = m_ini->systemFile();
    EXPECT_EQ("127.0.0.1", Entry(file, dsn, "Server"));
    EXPECT_EQ("127.0.0.1", Entry(file, dsn, "Servername"));
    for (const char *key : {"Database", "UID", "Username", "PWD"})
        EXPECT_EQ("<absent>", Entry(file, dsn, key)) << key;

    // Without a database the server takes the user's name, which the test database has.
    ASSERT_TRUE(AddServerPort(file, dsn, pg));
    CDBConn conn;
    ASSERT_TRUE(conn.Connect(dsn.c_str(), pg.user.c_str(), pg.password.c_str(), 10));
    EXPECT_EQ(pg.user, QueryText(conn, "SELECT current_database()"));
}

TEST_F(RegistrationTest, MySqlDataSourceForTheMariaDbConnector)
{
    const OdbcServer mariadb = MariaDbServer();
    QDB_REQUIRE_ODBC_SERVER(mariadb);
    const std::string dsn = FreshName("QdbRegMaria");
    // This form takes no driver name: the entry gets "MySQL Driver", which therefore has to be a
    // registered driver for the connection below. Unlike RegisterDSN it refuses a null database or
    // password, as BadRequestsFailAndWriteNothing checks.
    ASSERT_TRUE(CDBConn::RegisterDSNMySQL(dsn.c_str(), "127.0.0.1", mariadb.database.c_str(), mariadb.user.c_str(),
                                          mariadb.password.c_str()));

    const std::string file = m_ini->systemFile();
    EXPECT_EQ("MySQL Driver", Entry(file, dsn, "Driver"));
    EXPECT_EQ("127.0.0.1", Entry(file, dsn, "Server"));
    EXPECT_EQ(mariadb.database, Entry(file, dsn, "Database"));
    EXPECT_EQ(mariadb.user, Entry(file, dsn, "UID"));
    EXPECT_EQ("<absent>", Entry(file, dsn, "PWD"));

    ASSERT_TRUE(AddServerPort(file, dsn, mariadb));
    CDBConn conn;
    ASSERT_TRUE(conn.Connect(dsn.c_str(), mariadb.user.c_str(), mariadb.password.c_str(), 10));
    EXPECT_EQ(mariadb.database, QueryText(conn, "SELECT DATABASE()"));
}

TEST_F(AccessRegistrationTest, AccessDataSourceOnAJetFile)
{
    const std::string &path = m_path;
    const std::string dsn = FreshName("QdbRegJet");
    // The last argument asks for the database to be created; FALSE only registers the existing
    // file, in the user file and not the system one.
    ASSERT_TRUE(CDBConn::RegisterAccessDSN(dsn.c_str(), path.c_str(), FALSE));

    const std::string file = m_ini->userFile();
    EXPECT_EQ("Microsoft Access Driver (*.mdb)", Entry(file, dsn, "Driver"));
    EXPECT_EQ(dsn, Entry(file, dsn, "DESCRIPTION"));
    EXPECT_EQ("Access", Entry(file, dsn, "FileType"));
    // The directory is the path without its last part, so it names the folder that holds proj.mdb
    // and has no trailing slash.
    EXPECT_EQ(m_folder.path(), Entry(file, dsn, "DataDirectory"));
    EXPECT_EQ(path, Entry(file, dsn, "DBQ"));
    EXPECT_EQ(path, Entry(file, dsn, "Database")) << "the key the mdbtools driver reads";
    EXPECT_EQ("20", Entry(file, dsn, "MaxScanRows"));
    EXPECT_FALSE(IniHasSection(m_ini->systemFile(), dsn)) << "a user data source";

    CDBConn conn;
    ASSERT_TRUE(conn.Connect(dsn.c_str(), "", "", 10));
    CDBRs rs(&conn);
    ASSERT_TRUE(rs.Execute("SELECT A FROM Table1"));
    CString first;
    ASSERT_TRUE(rs.Fetch());
    ASSERT_TRUE(rs.GetValue(1, first, 64));
    // The query has no ORDER BY, so either of these values may come first.
    EXPECT_TRUE(first == "a" || first == "abcdefg") << first.GetString();
}

TEST_F(AccessRegistrationTest, AccessCreationCannotBeDoneSoItAndConnectByMdbFail)
{
    const std::string &path = m_path;

    const std::string dsn = FreshName("QdbRegJetCreate");
    // Creation is a second step after the entry is written, so the call returns FALSE and still
    // leaves the plain entry behind. With TRUE as the last argument, a FALSE result does not mean
    // that nothing changed.
    EXPECT_FALSE(CDBConn::RegisterAccessDSN(dsn.c_str(), path.c_str(), TRUE));
    EXPECT_EQ(path, Entry(m_ini->userFile(), dsn, "DBQ")) << "the first request is written";
    EXPECT_EQ("<absent>", Entry(m_ini->userFile(), dsn, "CREATE_DB"));

    const std::string byMdb = FreshName("QdbRegJetByMdb");
    CDBConn conn;
    // ConnectByMDB can return FALSE while the connection is open, so a caller has to ask
    // IsConnected before concluding that there is nothing to clean up.
    EXPECT_FALSE(conn.ConnectByMDB(path.c_str(), byMdb.c_str(), "", "", 10));
    EXPECT_TRUE(conn.IsConnected()) << "the connection itself is made";
}

// The later of the two separators wins, whichever kind it is. In /srv/a\b/proj.mdb the last one is
// the slash, so the backslash before it stays part of the folder; in C:\x/y\proj.mdb it is the
// backslash, which leaves C:\x/y.
TEST_F(RegistrationTest, DataDirectoryEndsAtTheLastSlashOrBackslash)
{
    const struct {
        const char *path;
        const char *folder;
    } cases[] = {
        {"C:\\data\\proj.mdb", "C:\\data"},
        {"/srv/data/proj.mdb", "/srv/data"},
        {"/srv/a\\b/proj.mdb", "/srv/a\\b"},
        {"C:\\x/y\\proj.mdb", "C:\\x/y"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const std::string dsn = FreshName("QdbRegDir");
        ASSERT_TRUE(CDBConn::RegisterAccessDSN(dsn.c_str(), c.path, FALSE));
        EXPECT_EQ(c.folder, Entry(m_ini->userFile(), dsn, "DataDirectory"));
        EXPECT_EQ(c.path, Entry(m_ini->userFile(), dsn, "DBQ"));
    }
}

TEST_F(RegistrationTest, BadRequestsFailAndWriteNothing)
{
    // 1100 bytes exceed the 1024 that RegisterDSN allows for its whole attribute list, and 600
    // exceed the 512 of RegisterDSNMySQL, whatever the other arguments add.
    const std::string longText(1100, 's');
    const std::string text600(600, 'm');
    const struct {
        const char *what;
        // Each call gets a fresh name from the loop, so Registered cannot be answered by an entry
        // from an earlier case; the two cases that test a null name ignore it.
        std::function<int(const char *dsn)> call;
    } cases[] = {
        {"RegisterDSN without DSN",
         [](const char *) { return CDBConn::RegisterDSN(nullptr, "SQLite3", "h", "d", "u", "p"); }},
        {"RegisterDSN without driver",
         [](const char *dsn) { return CDBConn::RegisterDSN(dsn, nullptr, "h", "d", "u", "p"); }},
        {"RegisterDSN without server",
         [](const char *dsn) { return CDBConn::RegisterDSN(dsn, "SQLite3", nullptr, "d", "u", "p"); }},
        {"RegisterDSN over 1024 bytes",
         [&](const char *dsn) {
             return CDBConn::RegisterDSN(dsn, "SQLite3", longText.c_str(), nullptr, nullptr, nullptr);
         }},
        {"RegisterDSN, unregistered driver",
         [](const char *dsn) { return CDBConn::RegisterDSN(dsn, "Qdb No Such Driver", "h", "d", "u", "p"); }},
        {"RegisterDSNMySQL without database",
         [](const char *dsn) { return CDBConn::RegisterDSNMySQL(dsn, "h", nullptr, "u", "p"); }},
        {"RegisterDSNMySQL without password",
         [](const char *dsn) { return CDBConn::RegisterDSNMySQL(dsn, "h", "d", "u", nullptr); }},
        {"RegisterDSNMySQL over 512 bytes",
         [&](const char *dsn) { return CDBConn::RegisterDSNMySQL(dsn, text600.c_str(), "d", "u", "p"); }},
        {"RegisterAccessDSN without DSN",
         [](const char *) { return CDBConn::RegisterAccessDSN(nullptr, "/x/y.mdb", 0); }},
        {"RegisterAccessDSN without path", [](const char *dsn) { return CDBConn::RegisterAccessDSN(dsn, nullptr, 0); }},
        {"RegisterAccessDSN, bare file name",
         [](const char *dsn) { return CDBConn::RegisterAccessDSN(dsn, "proj.mdb", 0); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dsn = FreshName("QdbRegBad");
        EXPECT_FALSE(c.call(dsn.c_str()));
        EXPECT_FALSE(Registered(dsn));
    }

    // Just inside the buffer still works: 1024 bytes with the list's final zero.
    const std::string dsn = FreshName("QdbRegEdge");
    // Adds up the list DSN=name, zero, Server=value, zero, final zero, without the value. A name
    // of 20 characters gives 4 + 20 + 1 + 7 + 1 + 1 = 34, so the server text is 990 long and the
    // list fills 1024 bytes exactly. The null arguments add nothing.
    const size_t fixed = std::string("DSN=").size() + dsn.size() + 1 + std::string("Server=").size() + 1 + 1;
    const std::string server(1024 - fixed, 'h');
    EXPECT_TRUE(CDBConn::RegisterDSN(dsn.c_str(), "SQLite3", server.c_str(), nullptr, nullptr, nullptr));
    EXPECT_EQ(server, Entry(m_ini->systemFile(), dsn, "Server"));
    const std::string over = FreshName("QdbRegEdge");
    // Two more bytes take a name of the same length to 1026, past the limit.
    EXPECT_FALSE(CDBConn::RegisterDSN(over.c_str(), "SQLite3", (server + "hh").c_str(), nullptr, nullptr, nullptr));
    EXPECT_FALSE(Registered(over));
}

TEST_F(RegistrationTest, MissingInstallerFailsUntilItIsBack)
{
    const std::string missing = m_folder.file("libodbcinst-missing.so");
    // The results below are kept in variables so that the override is reset before any check runs.
    // The string missing lives past the reset, so the pointer handed over stays valid throughout.
    qdb_odbc::SetOdbcInstallerLibraryForTesting(missing.c_str());
    const std::string dsn = FreshName("QdbRegNoInstaller");
    const int registered = CDBConn::RegisterDSN(dsn.c_str(), "SQLite3", "h", nullptr, nullptr, nullptr);
    const int accessRegistered = CDBConn::RegisterAccessDSN(dsn.c_str(), "/x/y.mdb", FALSE);
    qdb_odbc::SetOdbcInstallerLibraryForTesting(nullptr);
    EXPECT_FALSE(registered);
    EXPECT_FALSE(accessRegistered);
    EXPECT_FALSE(Registered(dsn));

    // Registering has to work again in the same process, so the failed load must not be
    // remembered.
    EXPECT_TRUE(CDBConn::RegisterDSN(dsn.c_str(), "SQLite3", "h", nullptr, nullptr, nullptr));
    EXPECT_TRUE(Registered(dsn));
}

// An argument must not add ini entries or attributes of its own: a line break
// would start another key or a whole section, a bracket or an equals sign in
// the name would break the section header and the data-source list, and a ";"
// in what the Access form joins would add an attribute (a Driver= that the
// next Connect loads). Each is refused before the installer sees it.
TEST_F(RegistrationTest, ArgumentsThatWouldAddEntriesAreRefusedAndWriteNothing)
{
    const std::string evil = m_folder.file("evil.so");
    const struct {
        const char *what;
        // These calls carry fixed names, because the name itself is part of what several cases
        // test.
        std::function<int()> call;
    } cases[] = {
        {"Access path with Driver= between semicolons",
         [&] { return CDBConn::RegisterAccessDSN("A", ("/data/x;Driver=" + evil + ";y\\proj.mdb").c_str(), 0); }},
        {"Access name with a semicolon",
         [&] { return CDBConn::RegisterAccessDSN(("A;Driver=" + evil).c_str(), "/data/proj.mdb", 0); }},
        {"Access path with a line feed",
         [&] { return CDBConn::RegisterAccessDSN("A", ("/data/x\nDriver=" + evil + "\n/proj.mdb").c_str(), 0); }},
        {"server and database with line feeds and a section",
         [&] {
             return CDBConn::RegisterDSN("Q", "SQLite3", ("host\nDriver=" + evil + "\nX").c_str(),
                                         ("db\n[Other]\nDriver=" + evil).c_str(), "u", "p");
         }},
        {"user name with a carriage return",
         [&] { return CDBConn::RegisterDSN("Q", "SQLite3", "h", "d", ("u\rDriver=" + evil).c_str(), nullptr); }},
        {"password with a line feed", [] { return CDBConn::RegisterDSN("Q", "SQLite3", "h", "d", "u", "p\n[X]"); }},
        {"driver name with a line feed", [] { return CDBConn::RegisterDSN("Q", "SQLite3\nX=1", "h", "d", "u", "p"); }},
        {"name opening a section",
         [] { return CDBConn::RegisterDSN("[Q", "SQLite3", "h", nullptr, nullptr, nullptr); }},
        {"name closing a section",
         [] { return CDBConn::RegisterDSN("Q]", "SQLite3", "h", nullptr, nullptr, nullptr); }},
        {"name with an equals sign",
         [] { return CDBConn::RegisterDSN("Q=SQLite3", "SQLite3", "h", nullptr, nullptr, nullptr); }},
        {"MySQL database with a line feed",
         [&] { return CDBConn::RegisterDSNMySQL("M", "h", ("d\nDriver=" + evil).c_str(), "u", "p"); }},
        {"MySQL name with an equals sign", [] { return CDBConn::RegisterDSNMySQL("M=x", "h", "d", "u", "p"); }},
        {"Access name with a bracket", [] { return CDBConn::RegisterAccessDSN("[A]", "/data/proj.mdb", 1); }},
    };
    // The driver list is watched along with both data-source files, so a change outside the entry
    // being registered is seen too.
    const std::string files[] = {m_ini->driversFile(), m_ini->systemFile(), m_ini->userFile()};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Whole contents are compared, since an added section could have any name and a search for
        // the requested one would miss it. In the server and database case, for example, [Other]
        // would be such a section.
        std::vector<std::string> before;
        for (const std::string &file : files)
            before.push_back(ReadFile(file));
        EXPECT_FALSE(c.call());
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(before[i], ReadFile(files[i])) << files[i];
    }

    // Ordinary texts with these characters elsewhere still register.
    const std::string dsn = FreshName("QdbRegPlain");
    // What is refused depends on where it stands: [::1] as a server and a;b=c as a database are
    // stored unchanged, though brackets and equals signs are refused in a name.
    ASSERT_TRUE(CDBConn::RegisterDSN(dsn.c_str(), "SQLite3", "[::1]", "a;b=c", nullptr, nullptr));
    EXPECT_EQ("[::1]", Entry(m_ini->systemFile(), dsn, "Server"));
    EXPECT_EQ("a;b=c", Entry(m_ini->systemFile(), dsn, "Database"));
    const std::string access = FreshName("QdbRegPlainJet");
    // An Access path may hold equals signs and brackets; of the characters tried above, the
    // semicolon and the line feed are what it may not contain.
    ASSERT_TRUE(CDBConn::RegisterAccessDSN(access.c_str(), "/data/a=b [c]/proj.mdb", FALSE));
    EXPECT_EQ("/data/a=b [c]/proj.mdb", Entry(m_ini->userFile(), access, "DBQ"));
}
