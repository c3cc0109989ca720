// qdb dsn list|add|test: the data sources of the ODBC configuration (listed
// through the driver manager, which the library offers no member for),
// registered through the library's members, and a connection test.
#include <cstdlib>
#include <memory>

#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>

#include "commands.h"
#include "encoding.h"
#include "failure.h"
#include "output.h"
#include "password.h"

namespace qdbtool {

namespace {

// One request serves the three subcommands; name and user are shared by add and test.
struct DsnRequest {
    std::string name;
    // add
    std::string driver, server, database, user, accessFile;
    bool bMySql = false;
    bool bCreate = false;
    // test
    bool bAskPassword = false;
    int timeout = 10;
    FormatChoice format;
};

// unixODBC's files: the system one in the folder ODBCSYSINI names (else
// /etc), the user's the file ODBCINI names (else ~/.odbc.ini).
std::string SystemIniFile()
{
    const char *folder = std::getenv("ODBCSYSINI");
    return std::string(folder != nullptr ? folder : "/etc") + "/odbc.ini";
}

// As with SystemIniFile, the path is only shown to the user, in the list and in messages. The
// driver manager and the installer find their files themselves, so changing this does not change
// where they read or write.
std::string UserIniFile()
{
    if (const char *file = std::getenv("ODBCINI"))
        return file;
    const char *home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "~") + "/.odbc.ini";
}

// The drivers read their settings through unixODBC's installer library,
// which they load and unload with themselves; kept loaded for the rest of the
// run, what it read stays reachable instead of being left behind in an
// unloaded module (which LeakSanitizer reports as a leak of no module).
void KeepInstallerLoaded() { dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE); }

// Lets a unique_ptr own the environment handle; unique_ptr does not call it for a null handle.
struct EnvironmentFreer {
    void operator()(void *env) const { SQLFreeHandle(SQL_HANDLE_ENV, env); }
};

void ListDataSources(const DsnRequest &request)
{
    KeepInstallerLoaded();
    SQLHENV env = SQL_NULL_HENV;
    const SQLRETURN allocated = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // Takes the handle before the checks below, so that a throw still frees it. After a failed
    // allocation the handle is null and nothing is freed.
    const std::unique_ptr<void, EnvironmentFreer> owner(env);
    // The version must be declared before the environment is used for anything else: without it
    // the driver manager answers SQLDataSources with a sequence error. The attribute is set only
    // if the allocation succeeded.
    if (!SQL_SUCCEEDED(allocated) ||
        !SQL_SUCCEEDED(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
        throw WorkFailure("cannot start the ODBC driver manager");

    Output out;
    const auto writer = MakeResultWriter(request.format, out);
    writer->Begin({"name", "driver", "kind", "file"});
    // One entry for each pass over the data sources. The driver manager does not say which file a
    // source came from, so the kind and the file are supplied by the pass that found it.
    const struct {
        SQLUSMALLINT first;
        const char *kind;
        std::string file;
    } scopes[] = {{SQL_FETCH_FIRST_USER, "user", UserIniFile()}, {SQL_FETCH_FIRST_SYSTEM, "system", SystemIniFile()}};
    for (const auto &scope : scopes) {
        // The extra byte is for the terminating zero. Both buffers are read as zero-ended strings
        // below, so the two lengths returned are not needed.
        SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
        SQLCHAR driver[256];
        SQLSMALLINT nameLength = 0, driverLength = 0;
        // The first call picks the scope and SQL_FETCH_NEXT goes on within it, so user sources do
        // not turn up again in the system pass. SQL_NO_DATA, which SQL_SUCCEEDED does not accept,
        // ends the loop.
        for (SQLUSMALLINT direction = scope.first; SQL_SUCCEEDED(
                 SQLDataSources(env, direction, name, sizeof name, &nameLength, driver, sizeof driver, &driverLength));
             direction = SQL_FETCH_NEXT) {
            // The ini files hold the application's bytes, as the library wrote them.
            writer->Row({{CellKind::Text, reinterpret_cast<const char *>(name)},
                         {CellKind::Text, reinterpret_cast<const char *>(driver)},
                         {CellKind::Text, scope.kind},
                         {CellKind::Text, scope.file}});
        }
    }
    // Must come before the flush: the box format draws its table only in End.
    writer->End();
    out.Flush();
}

// The pointer leads into the text's own buffer, so the CString must outlive its use. Pass a named
// variable, not a temporary kept past the statement.
const char *OrNull(const CString &text) { return text.IsEmpty() ? nullptr : text.GetString(); }

// Relies on the callback in AddDsnCommand having checked that exactly one of --driver, --mysql and
// --access was given. An argument that does not fit the code page throws out of ArgumentText
// before anything is registered.
void AddDataSource(const DsnRequest &request)
{
    const CString name = ArgumentText(request.name, "the data-source name");
    // Words left from earlier calls would otherwise be reported as the reason for this refusal.
    ForgetLibraryWords();
    int registered = FALSE;
    std::string where;
    if (!request.accessFile.empty()) {
        registered = CDBConn::RegisterAccessDSN(name, ArgumentText(request.accessFile, "the Access file name"),
                                                request.bCreate ? TRUE : FALSE);
        where = "a user data source in " + UserIniFile();
    } else {
        const CString server = ArgumentText(request.server, "the server");
        const CString database = ArgumentText(request.database, "the database");
        const CString user = ArgumentText(request.user, "the user name");
        // No password: the library never writes one into the ini file, where it would sit in clear.
        registered = request.bMySql ? CDBConn::RegisterDSNMySQL(name, server, database, user, "")
                                    : CDBConn::RegisterDSN(name, ArgumentText(request.driver, "the driver"), server,
                                                           OrNull(database), OrNull(user), nullptr);
        where = "a system data source in " + SystemIniFile();
    }
    // where is set before the outcome is known and serves both messages. For a refused name
    // "sales" the failure begins "dsn add sales: the ODBC installer refused a system data source
    // in /etc/odbc.ini".
    if (!registered)
        FailWithLibraryWords("dsn add " + request.name + ": the ODBC installer refused " + where);
    Output out;
    out.Write(request.name + ": registered as " + where + "\n");
    out.Flush();
}

void TestDataSource(const DsnRequest &request)
{
    const CString name = ArgumentText(request.name, "the data-source name");
    const CString user = ArgumentText(request.user, "the user name");
    // The password is converted like any other argument: the driver gets it in the application's
    // code page, and a character that page lacks stops the test before a connection is tried.
    const CString password =
        ArgumentText(Password(request.bAskPassword, "Password for " + request.name + ": "), "the password");
    KeepInstallerLoaded();
    // Comes just before the connection, so that the failure below quotes only what this attempt
    // produced.
    ForgetLibraryWords();
    CDBConn conn;
    if (!conn.Connect(name, user, password, request.timeout))
        FailWithLibraryWords("dsn test " + request.name + ": cannot connect");
    Output out;
    out.Write(request.name + ": connected\n");
    out.Flush();
}

} // namespace

// Nothing is done here or in the callbacks but parsing and checking: a callback stores the work in
// invocation, to be run later. The callbacks hold invocation by reference, so it must live until
// the command line is parsed.
void AddDsnCommand(CLI::App &app, Invocation &invocation)
{
    // Shared because the options write into it long after this function has returned. The
    // callbacks hold copies of the pointer, which keep it alive.
    auto request = std::make_shared<DsnRequest>();
    CLI::App *dsn = AddSubcommand(app, "dsn", "The data sources of the ODBC configuration: list, add, test",
                                  "See qdb dsn list --help, qdb dsn add --help and qdb dsn test --help.");
    // Exactly one of list, add and test must follow, so "qdb dsn" alone is an error.
    dsn->require_subcommand(1);
    AddCommonOptions(*dsn, invocation);

    CLI::App *list = AddSubcommand(
        *dsn, "list", "List the data sources",
        "List the user and the system data sources the driver manager sees, with their drivers and files");
    AddFormatOptions(*list, request->format);
    AddCommonOptions(*list, invocation);
    // The work takes its own copy of the pointer, so it does not depend on the callback that made
    // it.
    list->callback([request, &invocation] { invocation.work = [request] { ListDataSources(*request); }; });

    CLI::App *add = AddSubcommand(
        *dsn, "add", "Register a data source through the library",
        "Register a data source through the library. A server's data source (--driver or --mysql) is a "
        "system one, written into odbc.ini of the folder ODBCSYSINI names, else /etc/odbc.ini: an ordinary "
        "user can write it only with ODBCSYSINI naming a folder of their own, and is refused otherwise. "
        "An Access file's (--access) is the user's own, written into the file ODBCINI names, else "
        "~/.odbc.ini. No password is ever written: whoever connects passes it.");
    add->add_option("name", request->name, "The data-source name")->required()->type_name("NAME");
    add->add_option("--driver", request->driver, "The driver, as odbcinst.ini names it")->type_name("DRIVER");
    add->add_flag("--mysql", request->bMySql, "The \"MySQL Driver\" (needs --database and --user)");
    add->add_option("--server", request->server, "The server's host")->type_name("HOST");
    add->add_option("--database", request->database, "The database (for the SQLite driver: its file)")
        ->type_name("DATABASE");
    add->add_option("--user", request->user, "The user name written into the data source")->type_name("USER");
    add->add_option("--access", request->accessFile, "An Access data source for this Jet file")->type_name("FILE");
    add->add_flag("--create", request->bCreate, "With --access: ask the driver to create the file");
    AddCommonOptions(*add, invocation);
    add->callback([request, &invocation] {
        const bool access = !request->accessFile.empty();
        // The first comparison is true when --access and a server option are both given or both
        // absent. --access alone compares true with false and passes; no option at all compares
        // false with false and is refused. The last clause catches --driver together with --mysql,
        // which the comparison sees as one choice.
        if (access == (!request->driver.empty() || request->bMySql) || (request->bMySql && !request->driver.empty()))
            throw CLI::ValidationError("dsn add", "give one of --driver, --mysql and --access");
        if (!access && request->server.empty())
            throw CLI::ValidationError("dsn add", "a server's data source needs --server");
        if (request->bMySql && (request->database.empty() || request->user.empty()))
            throw CLI::ValidationError("dsn add", "--mysql needs --database and --user");
        // Only the Access branch of AddDataSource reads bCreate; elsewhere the flag would be
        // silently ignored.
        if (request->bCreate && !access)
            throw CLI::ValidationError("dsn add", "--create goes with --access");
        invocation.work = [request] { AddDataSource(*request); };
    });

    CLI::App *test = AddSubcommand(
        *dsn, "test", "Connect to a data source",
        "Connect to a data source and say whether it worked, with the driver's state and message when it "
        "did not. The password comes from the environment variable QDB_PASSWORD, or, with --ask-password, "
        "from a prompt on the terminal; never from the command line.");
    test->add_option("name", request->name, "The data-source name")->required()->type_name("NAME");
    test->add_option("--user", request->user, "The user name to connect as")->type_name("USER");
    test->add_flag("--ask-password", request->bAskPassword,
                   "Ask for the password on the terminal, without echo (when QDB_PASSWORD is not set)");
    // A value outside 0 to 3600 is refused while parsing, so TestDataSource need not check it.
    test->add_option("--timeout", request->timeout, "The login timeout in seconds (default 10)")
        ->check(CLI::Range(0, 3600))
        ->type_name("SECONDS");
    AddCommonOptions(*test, invocation);
    test->callback([request, &invocation] { invocation.work = [request] { TestDataSource(*request); }; });
}

} // namespace qdbtool
