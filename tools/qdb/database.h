#pragma once

#include <string>

#include <qdb/qdb.h>

// Opening the file a subcommand works on.
namespace qdbtool {

// Opens the database file typed on the command line (a name in the
// terminal's encoding). A missing file is a failure and is not created; so is
// a folder, and a file the engine cannot read as a database.
void OpenExistingDatabase(CQDB &db, const std::string &typedPath);

// Whether a file or folder of that name (in the application's code page) exists.
bool Exists(const CString &path);

} // namespace qdbtool
