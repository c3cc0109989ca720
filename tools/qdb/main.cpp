// qdb: a command-line tool over the library, for the people who look after
// the files and data sources of the applications that use it. Each
// subcommand is a thin layer over the library's own members; see qdb(1).
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>
#include <qdb/qdb.h>

#include "commands.h"
#include "encoding.h"
#include "failure.h"
#include "terminal.h"

namespace {

using namespace qdbtool;

// A parse error in one line, pointing to the help of the subcommand it concerns.
std::string UsageLine(const CLI::App *app, const CLI::Error &error)
{
    std::string where = app->get_name();
    for (const CLI::App *command = app; !command->get_subcommands().empty();) {
        command = command->get_subcommands().front();
        where += " " + command->get_name();
    }
    return "qdb: " + OneLine(error.what()) + " (see " + where + " --help)\n";
}

int Report(int status, const std::string &text)
{
    std::fprintf(stderr, "qdb: %s\n", OneLine(text).c_str());
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    UseTerminalLocale();
    ListenToLibrary();

    CLI::App app{"Looks into the embedded database files, Jet files and ODBC data sources of the applications "
                 "that use the qdb library, and runs the library's own operations on them.",
                 "qdb"};
    app.set_version_flag("--version", std::string("qdb ") + qdbVersion(), "Print the library's version and exit");
    app.require_subcommand(1);
    app.failure_message(UsageLine);
    app.footer("Exit status: 0 on success, 1 when the work fails, 2 on wrong usage. See qdb(1).");

    Invocation invocation;
    AddInfoCommand(app, invocation);
    AddSqlCommand(app, invocation);
    AddTransferCommands(app, invocation);
    AddGridCommand(app, invocation);
    AddJetCommand(app, invocation);
    AddDsnCommand(app, invocation);

    // Said before the parser would echo what follows them.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--password" || argument.rfind("--password=", 0) == 0)
            return Report(kExitUsage, "there is no --password: a password on the command line shows in ps and the "
                                      "shell's history; set QDB_PASSWORD, or use dsn test --ask-password");
    }
    if (argc > 1 && argv[1][0] != '-') {
        try {
            app.get_subcommand(argv[1]);
        } catch (const CLI::OptionNotFound &) {
            return Report(kExitUsage, std::string("no subcommand ") + argv[1] + " (see qdb --help)");
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &error) {
        // Help and version are asked for (0); every other parse error is wrong usage.
        return app.exit(error) == 0 ? kExitSuccess : kExitUsage;
    }

    try {
        UseCodePage(invocation.codePage);
        invocation.work();
        return kExitSuccess;
    } catch (const UsageFailure &failure) {
        return Report(kExitUsage, failure.what());
    } catch (const WorkFailure &failure) {
        return Report(kExitFailure, failure.what());
    } catch (CException *e) {
        return Report(kExitFailure, WordsOf(e));
    } catch (const std::exception &e) {
        return Report(kExitFailure, e.what());
    }
}
