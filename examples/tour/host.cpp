// The platform layer: the framework facilities the library rests on.

#include <cstdio>
#include <string>

#include <qdb/qdb.h>

#include "tour.h"

namespace {

// Runs five small checks of the platform layer and prints what each one saw. TourHost calls the
// helpers in turn and folds their results into one bool; the map walk only prints, so it has no
// say in that result. The helpers share the process-wide ANSI code page, which the first one
// changes and puts back before it returns. Files are touched only inside the given folder.
std::string Hex(const std::string &bytes)
{
    std::string out;
    // Room for a space, two hex digits and the terminator, the longest piece written.
    char byte[4];
    // Unsigned, so that a byte such as C7 prints as two digits and is not sign-extended to
    // FFFFFFC7.
    for (unsigned char c : bytes) {
        std::snprintf(byte, sizeof byte, "%s%02X", out.empty() ? "" : " ", c);
        out += byte;
    }
    return out;
}

bool ShowCodePages()
{
    const UINT previous = AfxGetAnsiCodePage();
    tour::Step("This process's ANSI code page, taken from its locale, is %u.", previous);
    AfxSetAnsiCodePage(949);
    const char hangul[] = "\xC7\xD1\xB1\xDB"; // "Hangul" written in Korean, code page 949
    WCHAR wide[8];
    // CP_ACP follows the page set above. A length of -1 includes the terminator, so two syllables
    // give 3 units.
    const int units = MultiByteToWideChar(CP_ACP, 0, hangul, -1, wide, 8);
    char utf8[16];
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, units, utf8, sizeof utf8, nullptr, nullptr);
    // Restored before the results are checked, so the failure return also leaves the process on
    // its former page.
    AfxSetAnsiCodePage(previous);
    // Two syllables of three UTF-8 bytes each and the terminator make 7; the text printed below
    // takes the first 6.
    if (units != 3 || bytes != 7) {
        tour::Step("Converting Korean text failed.");
        return false;
    }
    tour::Step("With the Korean code page 949, the word \"Hangul\" in Korean is the bytes %s;", Hex(hangul).c_str());
    tour::Step("as UTF-8, which the database files store, it is %s.", Hex(std::string(utf8, 6)).c_str());
    return true;
}

bool ShowArchive()
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << 42 << CString("pump") << 2.5;
        ar.Close();
    }
    tour::Step("An archive of the number 42, the text \"pump\" and 2.5 takes %u bytes, as the framework writes them.",
               static_cast<unsigned>(file.GetLength()));
    // Storing left the position at the end of the file, so loading has to start from the beginning
    // again.
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    int number = 0;
    CString text;
    double value = 0;
    // Values carry no names in an archive: they must be read in the order and with the types they
    // were stored.
    ar >> number >> text >> value;
    tour::Step("Read back: %d, \"%s\", %g.", number, text.GetString(), value);
    return number == 42 && text == "pump" && value == 2.5;
}

void ShowMapOrder()
{
    CMapStringToString columns;
    for (const char *name : {"NAME", "ID", "PRESSURE", "FLOW"})
        columns.SetAt(name, "");
    CString order, name, value;
    for (POSITION pos = columns.GetStartPosition(); pos != nullptr;) {
        // Moves pos on to the next entry and sets it to null after the last, which ends the loop.
        columns.GetNextAssoc(pos, name, value);
        order += (order.IsEmpty() ? "" : ", ") + name;
    }
    tour::Step("Columns registered as NAME, ID, PRESSURE, FLOW are walked as %s, the framework's hash order,",
               order.GetString());
    tour::Step("which decides the column order of tables the library creates.");
}

bool ShowReadOnly(const std::string &folder)
{
    const std::string path = folder + "/read-only-demo.txt";
    if (std::FILE *file = std::fopen(path.c_str(), "w"))
        std::fclose(file);
    const bool marked = SetFileAttributes(path.c_str(), FILE_ATTRIBUTE_READONLY) &&
                        (GetFileAttributes(path.c_str()) & FILE_ATTRIBUTE_READONLY) != 0;
    const bool cleared = SetFileAttributes(path.c_str(), FILE_ATTRIBUTE_NORMAL) &&
                         GetFileAttributes(path.c_str()) == FILE_ATTRIBUTE_NORMAL;
    tour::Step("A file marked read-only loses its owner's write permission (%s) and gets it back (%s).",
               marked ? "done" : "failed", cleared ? "done" : "failed");
    // Comes after the attribute is cleared, because Windows refuses to delete a read-only file.
    const bool deleted = DeleteFile(path.c_str());
    CFileFind find;
    tour::Step("Deleted again, it is %s.", deleted && !find.FindFile(path.c_str()) ? "gone" : "still there");
    return marked && cleared && deleted;
}

} // namespace

bool TourHost(const std::string &folder)
{
    tour::Chapter("The platform layer: code pages, archives, maps and files");
    tour::Step("The library is %s with the platform layer.",
               AfxIsExtensionModuleRegistered() ? "registered" : "NOT registered");
    bool ok = AfxIsExtensionModuleRegistered() != FALSE;
    // The call stands left of &&, so a failure earlier on does not skip the later checks.
    ok = ShowCodePages() && ok;
    ok = ShowArchive() && ok;
    ShowMapOrder();
    ok = ShowReadOnly(folder) && ok;
    return ok;
}
