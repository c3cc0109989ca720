/*
 * Gives tests their data sources and a private set of ODBC ini files. Server settings come
 * straight from environment variables, and an unset variable becomes an empty string, which
 * OdbcServer::available() reads as a missing server when it is the dsn. PrivateOdbcIni builds a
 * temporary folder once, copies or writes the ini files into it, and then points ODBCSYSINI and
 * ODBCINI at the copies. It has to run before the first ODBC call of the process. The ini helpers
 * at the end work on plain files and keep no state, so they also suit the private copies.
 */
#include "odbc/servers.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace qdbtest {
namespace {

// Unset and set-but-empty variables give the same result, so callers can test with empty() and
// need no null check.
std::string Env(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

// The DSN variable is passed apart from the prefix because the three PostgreSQL servers share
// user, password, database, host and port under QDB_PG_ and differ in the DSN.
OdbcServer FromEnv(const char *name, const char *dsnVariable, const char *prefix)
{
    const std::string p(prefix);
    OdbcServer server;
    server.name = name;
    server.dsn = Env(dsnVariable);
    server.user = Env((p + "USER").c_str());
    server.password = Env((p + "PASSWORD").c_str());
    server.database = Env((p + "DATABASE").c_str());
    server.host = Env((p + "HOST").c_str());
    server.port = Env((p + "PORT").c_str());
    return server;
}

// Fallback content for odbcinst.ini when ODBCSYSINI is unset or its folder has no such file. The
// section names are what data sources refer to: the SQLite source written by PrivateOdbcIni says
// Driver=SQLite3.
const char kStandardDrivers[] = "[PostgreSQL Unicode]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\n"
                                "[PostgreSQL ANSI]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so\n"
                                "[MySQL Driver]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so\n"
                                "[SQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n"
                                "[Microsoft Access Driver (*.mdb)]\n"
                                "Driver=/usr/lib/x86_64-linux-gnu/odbc/libmdbodbc.so\n";

void CopyOrWrite(const std::string &from, const std::string &to, const std::string &otherwise)
{
    std::error_code error;
    // The error_code overload makes an unreadable or absent path count as "no file" instead of
    // throwing. The copy itself uses the throwing overload, so a failed copy ends the set-up.
    if (!from.empty() && fs::is_regular_file(from, error)) {
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    } else {
        std::ofstream(to) << otherwise;
    }
}

} // namespace

std::string OdbcServer::missing() const
{
    return name + " test server is not available: start it with scripts/test-servers.sh and source its env.sh";
}

const OdbcIniFiles &PrivateOdbcIni(const std::vector<ExtraOdbcDriver> &extraDrivers)
{
    static std::unique_ptr<TempDir> folder;
    static OdbcIniFiles files;
    // The first call decides everything: later calls return the same files, and their extraDrivers
    // argument has no effect.
    if (folder)
        return files;
    folder = std::make_unique<TempDir>();
    files.m_folder = folder->path();
    fs::create_directories(files.m_folder + "/system");
    fs::create_directories(files.m_folder + "/user");

    // The original ODBCSYSINI and ODBCINI must be read before the setenv calls at the end replace
    // them with the private paths.
    const std::string systemFolder = Env("ODBCSYSINI");
    CopyOrWrite(systemFolder.empty() ? "" : systemFolder + "/odbcinst.ini", files.driversFile(), kStandardDrivers);
    CopyOrWrite(systemFolder.empty() ? "" : systemFolder + "/odbc.ini", files.systemFile(), "");
    CopyOrWrite(Env("ODBCINI"), files.userFile(), "");
    if (!extraDrivers.empty()) {
        // An extra driver replaces a standard one of the same name.
        std::ifstream in(files.driversFile());
        std::ostringstream kept;
        std::string line;
        bool skipping = false;
        while (std::getline(in, line)) {
            // Each header decides anew whether its section is dropped. With an extra driver "MySQL
            // Driver", the lines from [MySQL Driver] up to the next header are left out, and
            // copying resumes at that header.
            if (!line.empty() && line.front() == '[') {
                skipping = false;
                for (const ExtraOdbcDriver &driver : extraDrivers)
                    skipping = skipping || line == "[" + driver.name + "]";
            }
            if (!skipping)
                kept << line << "\n";
        }
        // The same file is truncated and rewritten below, so reading has to be finished first; its
        // surviving text is held in kept.
        in.close();
        for (const ExtraOdbcDriver &driver : extraDrivers)
            kept << "\n[" << driver.name << "]\nDriver=" << driver.driverPath << "\nSetup=" << driver.setupPath << "\n";
        std::ofstream(files.driversFile()) << kept.str();
    }
    files.m_sqlite.name = "SQLite";
    files.m_sqlite.dsn = FreshName("QdbTestSqlite");
    files.m_sqlite.database = files.m_folder + "/sqlite.db";
    // Appending keeps the data sources copied from the user's file. The leading newline puts the
    // header on a line of its own even if that file does not end in one.
    std::ofstream(files.userFile(), std::ios::app)
        << "\n[" << files.m_sqlite.dsn << "]\nDriver=SQLite3\nDatabase=" << files.m_sqlite.database << "\n";

    // Drivers load the installer library for their settings and unload it
    // again; kept loaded, its own leftovers stay attributable to it, so the
    // sanitizer build's leak suppression can name it.
    static void *const installer = dlopen("libodbcinst.so.2", RTLD_NOW);
    (void)installer;

    // Set last, once the files are complete, so that the driver manager finds finished files at
    // the new paths.
    setenv("ODBCSYSINI", (files.m_folder + "/system").c_str(), 1);
    setenv("ODBCINI", files.userFile().c_str(), 1);
    return files;
}

OdbcServer PostgresServer() { return FromEnv("PostgreSQL", "QDB_PG_DSN", "QDB_PG_"); }
OdbcServer PostgresUhcServer() { return FromEnv("PostgreSQL (ANSI, UHC)", "QDB_PG_UHC_DSN", "QDB_PG_"); }
OdbcServer PostgresUtf8Server() { return FromEnv("PostgreSQL (ANSI, UTF8)", "QDB_PG_UTF8_DSN", "QDB_PG_"); }
OdbcServer MariaDbServer() { return FromEnv("MariaDB", "QDB_MARIADB_DSN", "QDB_MARIADB_"); }
std::string AdminPassword() { return Env("QDB_ADMIN_PASSWORD"); }

// The atomic counter separates calls within a process, also from several threads; pid and salt
// separate processes. std::hex comes after the counter, so just the salt is hexadecimal: prefix
// "Tmp", pid 4242, counter 0 and salt bits 0xbeef give "tmp_4242_0_beef".
std::string FreshName(const std::string &prefix)
{
    static std::atomic<unsigned> counter{0};
    static const unsigned salt = std::random_device{}();
    std::ostringstream name;
    name << prefix << '_' << getpid() << '_' << counter++ << '_' << std::hex << (salt & 0xffffu);
    std::string text = name.str();
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

namespace {

// Blank text gives an empty string. Otherwise " a b " has its first character at 1 and its last at
// 3, so substr(1, 3) gives "a b". Carriage returns are stripped too, which lets files with CRLF
// line ends parse.
std::string Trim(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Walks the ini file; visit(section, key, value) per entry, ("section", "", "") per header.
template <typename Visit> void WalkIni(const std::string &file, Visit visit)
{
    // A file that cannot be opened yields no lines, hence no visits, and the callers report the
    // key or section as absent.
    std::ifstream in(file);
    std::string line, section;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            visit(section, std::string(), std::string());
            continue;
        }
        // The first equals sign splits the line, so "Option=a=b" gives key "Option" and value
        // "a=b". Lines without one are passed over.
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            visit(section, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
    }
}

} // namespace

std::string IniValue(const std::string &file, const std::string &section, const std::string &key, bool *found)
{
    std::string value;
    bool seen = false;
    WalkIni(file, [&](const std::string &s, const std::string &k, const std::string &v) {
        // A repeated key overwrites the earlier value, so the last one counts. The empty-key check
        // keeps header visits from matching.
        if (s == section && !k.empty() && k == key) {
            value = v;
            seen = true;
        }
    });
    if (found)
        *found = seen;
    return value;
}

bool IniHasSection(const std::string &file, const std::string &section)
{
    bool seen = false;
    WalkIni(file, [&](const std::string &s, const std::string &k, const std::string &) {
        seen = seen || (s == section && k.empty());
    });
    return seen;
}

bool AddIniValue(const std::string &file, const std::string &section, const std::string &key, const std::string &value)
{
    std::ifstream in(file);
    std::ostringstream text;
    bool added = false;
    for (std::string line; std::getline(in, line);) {
        text << line << "\n";
        // Inserts after the first matching header, so the new entry precedes those already in the
        // section; IniValue still returns a later entry with the same key.
        if (!added && Trim(line) == "[" + section + "]") {
            text << key << "=" << value << "\n";
            added = true;
        }
    }
    in.close();
    // Without the section the file is left untouched. The rewrite replaces the whole file with the
    // collected text, for which the input was closed first.
    if (added)
        std::ofstream(file) << text.str();
    return added;
}

} // namespace qdbtest
