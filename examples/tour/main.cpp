// The tour of qdb: creates a database in a temporary folder (or in the folder
// given on the command line) and walks through what the library offers.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <qdb/qdb.h>

#include "tour.h"

namespace tour {

// Prints the tour's lines and runs its chapters one after another in a single folder. main settles
// the folder first, since each chapter receives it, then combines the chapters' results into the
// exit code: 0 when all succeeded, otherwise 1.
void Step(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::printf("  - ");
    std::vprintf(format, args);
    std::printf("\n");
    va_end(args);
}

void Chapter(const char *title) { std::printf("\n%s\n", title); }

bool Failed(CQDBException *e)
{
    // Starts empty, so there is valid text to print even if no message is filled in.
    char message[256] = "";
    e->GetErrorMessage(message, sizeof message);
    Step("the database reported an error: code %d, \"%s\"", e->GetLastErrorCode(), message);
    // Released last, after the code and message have been read from it.
    e->Delete();
    return false;
}

} // namespace tour

int main(int argc, char **argv)
{
    std::string folder;
    if (argc > 1) {
        folder = argv[1];
        // With an error code the call reports failure here instead of throwing; a folder that
        // already exists is no error.
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            std::fprintf(stderr, "cannot create the folder %s: %s\n", folder.c_str(), error.message().c_str());
            return 1;
        }
    } else {
        // A writable array, because mkdtemp replaces the X's in place with the name it chose.
        char pattern[] = "/tmp/qdb-tour-XXXXXX";
        if (!mkdtemp(pattern)) {
            std::perror("cannot create a temporary folder");
            return 1;
        }
        folder = pattern;
    }
    std::printf("qdb tour, working in %s\n", folder.c_str());

    bool ok = true;
    ok = TourHost(folder) && ok;
    ok = TourEmbedded(folder) && ok;
    ok = TourStatements(folder) && ok;
    ok = TourBinding(folder) && ok;
    ok = TourGridStore(folder) && ok;
    ok = TourOdbc(folder) && ok;
    ok = TourElement(folder) && ok;
    std::printf("\nThe tour %s.\n", ok ? "is complete" : "stopped at a failed step");
    return ok ? 0 : 1;
}
