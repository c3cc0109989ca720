// qdb export|import|merge|compact: the library's whole-file operations,
// watched: a progress bar on a terminal, and Ctrl-C stopping the work through
// the library's own stop path, which rolls it back.
#include "commands.h"
#include "database.h"
#include "encoding.h"
#include "failure.h"
#include "progress.h"

namespace qdbtool {

namespace {

enum class Transfer { Export, Import, Merge, Compact };

// Filled by the command line parser and read when the work runs; bIntoOther can only become true
// for a merge.
struct TransferRequest {
    Transfer transfer = Transfer::Export;
    std::string name; // the subcommand's
    std::string file;
    std::string other;
    bool bIntoOther = false;
    bool bQuiet = false;
};

// Hands back the library's bare answer. False stands for a refusal and for a stop alike;
// RunTransfer tells them apart by the interrupt flag.
bool Run(CQDB &db, const TransferRequest &request, ProgressBar &bar)
{
    // Compact takes no second file, so there is no argument to convert.
    const CString other =
        request.transfer == Transfer::Compact ? CString() : ArgumentText(request.other, "the other file name");
    // The library answers a missing file with a bare false; this says which.
    if ((request.transfer == Transfer::Import || request.transfer == Transfer::Merge) && !Exists(other))
        throw WorkFailure(request.other + ": no such file");
    // Words left over from earlier calls, such as opening the database, must not be reported as
    // the reason this operation failed.
    ForgetLibraryWords();
    switch (request.transfer) {
    case Transfer::Export: return db.ExportDB(other, ProgressBar::Callback, &bar);
    case Transfer::Import: return db.ImportDB(other, ProgressBar::Callback, &bar);
    // The library's flag has the opposite sense to the option: true makes FILE the target, so a
    // plain merge passes true and --into-other passes false.
    case Transfer::Merge: return db.MergeDB(other, !request.bIntoOther, ProgressBar::Callback, &bar);
    case Transfer::Compact: break;
    }
    // Compact leaves the switch to end here, so every path returns an answer.
    return db.CompactDB(ProgressBar::Callback, &bar);
}

// Opens FILE, runs the operation under the interrupt handler and the bar, and turns any outcome
// but success into a failure. Opening comes before the handler is installed, so Ctrl-C at that
// point still ends the program in the usual way.
void RunTransfer(const TransferRequest &request)
{
    CQDB db;
    OpenExistingDatabase(db, request.file);
    // Declared outside the block because the outcome is judged after the bar has been cleared and
    // the previous SIGINT handling restored; otherwise a message could land on the bar's line.
    bool done = false;
    {
        // Has to exist before the operation starts, since its constructor resets the flag the
        // callback polls. Being declared before the bar, it is destroyed after it.
        const StopOnInterrupt stop;
        ProgressBar bar(request.name, request.bQuiet);
        try {
            done = Run(db, request, bar);
        } catch (CQDBException *e) {
            // Only the library's exceptions gain the subcommand's name here; a WorkFailure thrown
            // by Run, such as the missing file, passes through as it is.
            throw WorkFailure(request.name + ": " + WordsOf(e));
        }
    }
    // Success is tested before the flag: a Ctrl-C that arrives after the last callback, too late
    // to stop anything, does not turn finished work into a failure.
    if (done)
        return;
    // The flag outlives the StopOnInterrupt object; only the next constructor clears it.
    if (StopOnInterrupt::Requested())
        throw WorkFailure(request.name +
                          ": stopped by Ctrl-C; the work was rolled back and the files are as they were");
    FailWithLibraryWords(request.name + ": refused");
}

// Registers one subcommand. A null other means it takes a single file, as compact does.
void AddTransfer(CLI::App &app, Invocation &invocation, Transfer transfer, const char *name, const char *summary,
                 const std::string &help, const char *other, const char *otherHelp)
{
    // Shared, because the parser writes into these fields after this function has returned; the
    // copies held by the callback and by the stored work keep the request alive.
    auto request = std::make_shared<TransferRequest>();
    request->transfer = transfer;
    request->name = name;
    CLI::App *command = AddSubcommand(app, name, summary, help);
    command->add_option("file", request->file, "The database file the connection opens")->required()->type_name("FILE");
    if (other != nullptr)
        command->add_option(other, request->other, otherHelp)->required()->type_name("FILE");
    if (transfer == Transfer::Merge)
        command->add_flag("--into-other", request->bIntoOther,
                          "Add the rows FILE has and OTHER lacks to OTHER (default: into FILE)");
    command->add_flag("--quiet,-q", request->bQuiet,
                      "No progress bar (there is none either when standard error "
                      "is not a terminal)");
    AddCommonOptions(*command, invocation);
    // Parsing only stores the work, and the operation starts when invocation.work is called.
    // Invocation is captured by reference, so it must outlive the parsing.
    command->callback([request, &invocation] { invocation.work = [request] { RunTransfer(*request); }; });
}

} // namespace

void AddTransferCommands(CLI::App &app, Invocation &invocation)
{
    // Starts with a space because it is appended to the last sentence of each help text.
    const std::string watched = " A progress bar shows on standard error when it is a terminal. Ctrl-C stops the "
                                "work: the library rolls it back, and the files stay as they were (exit status 1).";
    AddTransfer(app, invocation, Transfer::Export, "export", "Write the file's tables and views into a new file",
                "Write FILE's tables, then its views, into TARGET, created anew through a new file beside it that "
                "replaces TARGET only when complete (CQDB::ExportDB)." +
                    watched,
                "target", "The file to write");
    AddTransfer(app, invocation, Transfer::Import, "import", "Copy every table of another file into the file",
                "Replace or create in FILE every table of SOURCE, rows and column names only (CQDB::ImportDB)." +
                    watched,
                "source", "The file whose tables are copied");
    AddTransfer(app, invocation, Transfer::Merge, "merge", "Add the rows one file lacks from the other",
                "For every table FILE and OTHER both hold, add the rows the target lacks, all columns compared "
                "(CQDB::MergeDB); the target is FILE, or OTHER with --into-other. Fails unless every shared table "
                "was merged." +
                    watched,
                "other", "The other file");
    AddTransfer(app, invocation, Transfer::Compact, "compact", "Rebuild the file without its free pages",
                "Rebuild FILE, leaving out its free pages (CQDB::CompactDB)." + watched, nullptr, nullptr);
}

} // namespace qdbtool
