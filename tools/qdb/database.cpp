#include "database.h"

#include "encoding.h"
#include "failure.h"

namespace qdbtool {

bool Exists(const CString &path) { return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

void OpenExistingDatabase(CQDB &db, const std::string &typedPath)
{
    const CString path = ArgumentText(typedPath, "the file name");
    const DWORD attributes = GetFileAttributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        throw WorkFailure(typedPath + ": no such file");
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw WorkFailure(typedPath + ": a folder, not a database file");
    if (!db.OpenDB(path, false))
        FailWithLibraryWords(typedPath + ": cannot open");
    // The engine reads the file at the first statement: a file that is no
    // database shows here, before any work.
    try {
        db.ExecScalar("SELECT COUNT(*) FROM sqlite_master");
    } catch (CQDBException *e) {
        throw WorkFailure(typedPath + ": " + WordsOf(e));
    }
}

} // namespace qdbtool
