// The options that several subcommands share.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include <unistd.h>

#include "commands.h"
#include "encoding.h"

namespace qdbtool {

// The summary appears in the parent's list of subcommands, the details at the end of the command's
// own help. The parent owns the returned command, so callers must not delete it.
CLI::App *AddSubcommand(CLI::App &parent, const char *name, const char *summary, const std::string &details)
{
    CLI::App *command = parent.add_subcommand(name, summary);
    command->footer(details);
    return command;
}

void AddCommonOptions(CLI::App &command, Invocation &invocation)
{
    command
        .add_option("--codepage", invocation.codePage,
                    "The ANSI code page of the application whose files these are (949, 932, 936, 950, 1250 to "
                    "1258, 65001, ...); default: the terminal's. Arguments are converted to it from the terminal's "
                    "encoding, and what the library answers from it back to the terminal's (JSON: to UTF-8)")
        ->check(CLI::Validator(
            [](std::string &text) -> std::string {
                // strtoul sets errno on overflow but does not clear it, so an older error would
                // otherwise reject a good number.
                errno = 0;
                char *end = nullptr;
                const unsigned long number = std::strtoul(text.c_str(), &end, 10);
                // The first character must be a digit because strtoul itself skips blanks and
                // accepts a sign. The end test refuses "949x", and the upper limit guards the cast
                // below: with a 64-bit long, 4294968245 would otherwise be cut to 949.
                const bool isNumber = !text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) &&
                                      *end == '\0' && errno == 0 && number <= UINT_MAX;
                // A validator answers with an empty string to accept the value; other text is the
                // error message shown.
                return isNumber && IsConvertedCodePage(static_cast<UINT>(number))
                           ? std::string()
                           : "code page " + text + " is not one the library converts";
            },
            ""))
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->type_name("CODEPAGE");
}

void AddFormatOptions(CLI::App &command, FormatChoice &choice)
{
    // The default depends on where the output goes, decided when the options are read.
    choice.format = isatty(STDOUT_FILENO) == 1 ? "box" : "csv";
    // The default already stands in choice.format and remains when the option is absent; of
    // repeated options the last one counts.
    command
        .add_option("--format", choice.format,
                    "box (a drawn table; the default on a terminal), csv (as `sqlite3 -csv -header` writes it; "
                    "the default otherwise) or json (one object per table, UTF-8)")
        ->check(CLI::IsMember({"box", "csv", "json"}).description(""))
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->type_name("FORMAT");
    command
        .add_option("--null", choice.nullText,
                    "How the box format shows NULL (default: NULL, dimmed on a "
                    "colour terminal); the empty text shows as an empty cell")
        ->type_name("TEXT");
}

} // namespace qdbtool
