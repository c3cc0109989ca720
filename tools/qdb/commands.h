#pragma once

#include <functional>
#include <string>

#include <CLI/CLI.hpp>
#include <qdb/qdb.h>

#include "results.h"

// The subcommands: each Add...Command adds one to the program, with its
// options, and names the work it runs once the whole command line is read.
namespace qdbtool {

// What the program learns from the command line before any work runs.
struct Invocation {
    UINT codePage = 0; // 0: the terminal's own
    std::function<void()> work;
};

void AddInfoCommand(CLI::App &app, Invocation &invocation);
void AddSqlCommand(CLI::App &app, Invocation &invocation);
void AddTransferCommands(CLI::App &app, Invocation &invocation);
void AddGridCommand(CLI::App &app, Invocation &invocation);
void AddJetCommand(CLI::App &app, Invocation &invocation);
void AddDsnCommand(CLI::App &app, Invocation &invocation);

// A subcommand: its one-line summary (what the parent's help lists) and the
// details its own help shows below the options.
CLI::App *AddSubcommand(CLI::App &parent, const char *name, const char *summary, const std::string &details);

// The options every subcommand takes (--codepage), and the choice of a
// result format (--format, --null) for those that print tables.
void AddCommonOptions(CLI::App &command, Invocation &invocation);
void AddFormatOptions(CLI::App &command, FormatChoice &choice);

} // namespace qdbtool
