/*
 * Calling these three registrations adds no subcommand and leaves both arguments untouched.
 */
#include "commands.h"
namespace qdbtool {
void AddInfoCommand(CLI::App &, Invocation &) {}
void AddSqlCommand(CLI::App &, Invocation &) {}
void AddTransferCommands(CLI::App &, Invocation &) {}
} // namespace qdbtool
