// A driver whose setup library exports ConfigDSN: the installer's own
// SQLConfigDataSource runs, receives the attribute texts unchanged, and its
// answer stands, a refusal too. unixODBC hands a system data source to
// ConfigDSN as ODBC_ADD_DSN (1) in system mode (2); a user one in user mode (1).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <qdb/qdb.h>

#include "odbc/drivers.h"

using namespace qdbtest;

namespace {

const char kSqliteDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// The same drivers in every test of this program: the driver manager reads
// the ini folder it saw first.
const OdbcIniFiles &IniWithRecordingSetup()
{
    // The first name is new, while the other two replace standard drivers of the same name. That
    // is how RegisterDSNMySQL and RegisterAccessDSN, which take no driver argument, reach the
    // recording setup library.
    return PrivateOdbcIni({{"Qdb Recording Driver", kSqliteDriver, QDB_RECORDING_SETUP},
                           {"MySQL Driver", kSqliteDriver, QDB_RECORDING_SETUP},
                           {"Microsoft Access Driver (*.mdb)", kSqliteDriver, QDB_RECORDING_SETUP}});
}

// Talks to the setup library through two environment variables: one names the log it writes, the
// other sets the answer it gives. GoogleTest builds a new fixture object for each test, so each
// test gets its own m_folder and log.
class SetupLibraryTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because the private ini files must be in place before any registration
        // reaches the driver manager.
        m_ini = &IniWithRecordingSetup();
        m_log = m_folder.file("config-dsn.log");
        setenv("QDB_RECORDING_SETUP_LOG", m_log.c_str(), 1);
        // Acceptance is the default; a test that wants a refusal calls Answer(false) in its body.
        Answer(true);
    }
    void TearDown() override
    {
        unsetenv("QDB_RECORDING_SETUP_LOG");
        unsetenv("QDB_RECORDING_SETUP_ANSWER");
    }

    static void Answer(bool yes) { setenv("QDB_RECORDING_SETUP_ANSWER", yes ? "1" : "0", 1); }

    // What ConfigDSN received, one call per block ending in "end".
    std::string Calls() const
    {
        // If the log does not exist, nothing is inserted and the result is an empty string, which
        // is how a test sees that ConfigDSN was not called.
        std::ifstream in(m_log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Points at the static object inside PrivateOdbcIni, shared by the tests and not owned here.
    const OdbcIniFiles *m_ini = nullptr;
    TempDir m_folder;
    std::string m_log;
};

} // namespace

TEST_F(SetupLibraryTest, SystemDataSourceGoesToConfigDsnWithItsAttributes)
{
    ASSERT_TRUE(CDBConn::RegisterDSN("QdbViaSetup", "Qdb Recording Driver", "db.example", "sales", "clerk", "s3cret"));
    EXPECT_EQ("request=1 mode=2\ndriver=Qdb Recording Driver\n"
              "attribute=DSN=QdbViaSetup\nattribute=Server=db.example\nattribute=Database=sales\n"
              "attribute=UID=clerk\nattribute=PWD=s3cret\nend\n",
              Calls());
    // ConfigDSN answered yes, yet no section may appear: the installer leaves the writing to the
    // setup library and must not add the entry itself.
    EXPECT_FALSE(IniHasSection(m_ini->systemFile(), "QdbViaSetup")) << "the setup library decides what is written";

    ASSERT_TRUE(CDBConn::RegisterDSNMySQL("QdbMy", "host", "db", "u", "p"));
    // The log already holds the block of the first registration, so this one is searched for
    // rather than compared with the whole text.
    EXPECT_NE(std::string::npos,
              Calls().find("request=1 mode=2\ndriver=MySQL Driver\nattribute=DSN=QdbMy\nattribute=Server=host\n"
                           "attribute=Database=db\nattribute=UID=u\nattribute=PWD=p\nend\n"));
}

TEST_F(SetupLibraryTest, AccessDataSourceSendsOneTextAndASecondForCreation)
{
    // All settings travel in one attribute joined by semicolons, and DataDirectory is the path up
    // to its last backslash: C:\data for C:\data\proj.mdb.
    ASSERT_TRUE(CDBConn::RegisterAccessDSN("Proj", "C:\\data\\proj.mdb", FALSE));
    const std::string once = "request=1 mode=1\ndriver=Microsoft Access Driver (*.mdb)\n"
                             "attribute=DSN=Proj;DESCRIPTION=Proj;FileType=Access;DataDirectory=C:\\data;"
                             "DBQ=C:\\data\\proj.mdb;MaxScanRows=20\nend\n";
    EXPECT_EQ(once, Calls());

    ASSERT_TRUE(CDBConn::RegisterAccessDSN("Proj", "C:\\data\\proj.mdb", TRUE));
    // With TRUE two requests are expected, the plain one and then one with CREATE_DB. The closing
    // "\nend\n" is 5 characters, so cutting it from once reopens the attribute line for the extra
    // setting. Calls() still begins with the block of the earlier registration, which
    // substr(once.size()) skips.
    EXPECT_EQ(once + once.substr(0, once.size() - 5) + ";CREATE_DB=C:\\data\\proj.mdb\nend\n",
              Calls().substr(once.size()));
}

TEST_F(SetupLibraryTest, ARefusalStands)
{
    Answer(false);
    // The null database, user and password are left out of the request altogether, so the log
    // shows just DSN and Server.
    EXPECT_FALSE(CDBConn::RegisterDSN("QdbRefused", "Qdb Recording Driver", "h", nullptr, nullptr, nullptr));
    EXPECT_EQ("request=1 mode=2\ndriver=Qdb Recording Driver\nattribute=DSN=QdbRefused\nattribute=Server=h\nend\n",
              Calls());
    EXPECT_FALSE(IniHasSection(m_ini->systemFile(), "QdbRefused")) << "no fallback after a refusal";

    // Creation is asked only after the first request succeeded.
    EXPECT_FALSE(CDBConn::RegisterAccessDSN("Proj", "/data/proj.mdb", TRUE));
    // Searches the whole log: the plain Access request may be there, but the refusal must stop the
    // second one.
    EXPECT_EQ(std::string::npos, Calls().find("CREATE_DB"));
}

TEST_F(SetupLibraryTest, RefusedArgumentsNeverReachTheInstaller)
{
    // Each length passes its limit by itself: 1100 against 1024 bytes and 600 against 512,
    // whatever the other attributes add.
    const std::string longServer(1100, 's');
    const std::string longDatabase(600, 'd');
    const char kDriver[] = "Qdb Recording Driver";
    const struct {
        const char *what;
        std::function<int()> call;
    } cases[] = {
        {"RegisterDSN without DSN", [&] { return CDBConn::RegisterDSN(nullptr, kDriver, "h", "d", "u", "p"); }},
        {"RegisterDSN without server", [&] { return CDBConn::RegisterDSN("Q", kDriver, nullptr, "d", "u", "p"); }},
        {"RegisterDSN over 1024 bytes",
         [&] { return CDBConn::RegisterDSN("Q", kDriver, longServer.c_str(), nullptr, nullptr, nullptr); }},
        {"RegisterDSNMySQL without DSN", [] { return CDBConn::RegisterDSNMySQL(nullptr, "h", "d", "u", "p"); }},
        {"RegisterDSNMySQL without server", [] { return CDBConn::RegisterDSNMySQL("Q", nullptr, "d", "u", "p"); }},
        {"RegisterDSNMySQL without user", [] { return CDBConn::RegisterDSNMySQL("Q", "h", "d", nullptr, "p"); }},
        {"RegisterDSNMySQL over 512 bytes",
         [&] { return CDBConn::RegisterDSNMySQL("Q", "h", longDatabase.c_str(), "u", "p"); }},
        {"RegisterAccessDSN without DSN", [] { return CDBConn::RegisterAccessDSN(nullptr, "/data/p.mdb", TRUE); }},
        {"RegisterAccessDSN without path", [] { return CDBConn::RegisterAccessDSN("Q", nullptr, TRUE); }},
        {"RegisterAccessDSN, bare file name", [] { return CDBConn::RegisterAccessDSN("Q", "proj.mdb", TRUE); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp left the answer at yes, so a false result here cannot come from the setup library.
        // The cases share one log, which must still be empty after each of them.
        EXPECT_FALSE(c.call());
        EXPECT_EQ("", Calls());
    }
}
