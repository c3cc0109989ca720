/*
 * Streams xl/workbook.xml out of the zip archive into expat and collects the sheet names and the
 * active tab. ReadWorkbook drives the loop; expat calls StartElement and EndElement, which share
 * one ParseState through the user data pointer. The limits are checked while data arrives, so an
 * oversized part is dropped before it is held in memory. The active index is checked only at the
 * end, since its element may come before the sheet list.
 */
#include "spreadsheet_workbook.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <expat.h>

namespace qdb::xlsx {

namespace {

// Expat reports a namespaced name as "namespace|local"; the spreadsheet
// namespace differs between the transitional and the strict format, so only
// the local part is compared.
const char *LocalName(const char *name)
{
    const char *bar = std::strrchr(name, '|');
    return bar ? bar + 1 : name;
}

const char *Attribute(const char **attributes, const char *wanted)
{
    // Expat passes names and values alternately in one array that ends with a null name, hence the
    // step of two.
    for (; attributes[0]; attributes += 2)
        if (std::strcmp(LocalName(attributes[0]), wanted) == 0)
            return attributes[1];
    return nullptr;
}

struct ParseState {
    Workbook &workbook;
    XML_Parser parser;
    size_t nameBytes = 0;
    int depthInSheets = 0; // > 0 inside <sheets>
    bool refused = false;  // over a limit, or out of memory: the parser is stopped
};

void Refuse(ParseState &state)
{
    state.refused = true;
    // XML_FALSE makes the stop final, not a pause. Expat may still deliver a callback or two after
    // it, and ReadWorkbook checks the refused flag besides the parse status.
    XML_StopParser(state.parser, XML_FALSE);
}

void AddSheet(ParseState &state, const char *name)
{
    const size_t length = std::strlen(name);
    // nameBytes never exceeds kMaxNameBytes, so the subtraction cannot wrap, whereas adding length
    // to nameBytes first could overflow.
    if (state.workbook.sheetNames.size() == kMaxSheets || length > kMaxNameBytes - state.nameBytes) {
        Refuse(state);
        return;
    }
    state.nameBytes += length;
    state.workbook.sheetNames.emplace_back(name, length);
}

void StartElement(void *userData, const char *name, const char **attributes)
{
    auto &state = *static_cast<ParseState *>(userData);
    // Nothing may unwind through expat's C frames: a failed allocation stops the parse instead.
    try {
        const char *local = LocalName(name);
        if (state.depthInSheets > 0) {
            // Only direct children of the list count. For <sheets><sheet name="A"/></sheets> the
            // depth goes 1, 2, 1, 0, and "A" is added while it is still 1.
            if (state.depthInSheets == 1 && std::strcmp(local, "sheet") == 0)
                if (const char *sheetName = Attribute(attributes, "name"))
                    AddSheet(state, sheetName);
            // Counts elements of every name, because EndElement decrements without looking at the
            // name.
            ++state.depthInSheets;
        } else if (std::strcmp(local, "sheets") == 0) {
            state.depthInSheets = 1;
        } else if (std::strcmp(local, "workbookView") == 0) {
            if (const char *activeTab = Attribute(attributes, "activeTab"))
                state.workbook.activeSheet = std::atoi(activeTab);
        }
    } catch (...) {
        Refuse(state);
    }
}

void EndElement(void *userData, const char *)
{
    auto &state = *static_cast<ParseState *>(userData);
    if (state.depthInSheets > 0)
        --state.depthInSheets;
}

struct ParserFreer {
    void operator()(XML_ParserStruct *parser) const { XML_ParserFree(parser); }
};
struct EntryCloser {
    void operator()(zip_file_t *entry) const { zip_fclose(entry); }
};

} // namespace

bool ReadWorkbook(zip_t *archive, Workbook &workbook)
{
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen(archive, "xl/workbook.xml", 0));
    std::unique_ptr<XML_ParserStruct, ParserFreer> parser(XML_ParserCreateNS(nullptr, '|'));
    if (!entry || !parser)
        return false;
    ParseState state{workbook, parser.get()};
    // The parser keeps only this pointer, so state must stay in place for as long as XML_Parse is
    // called.
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), StartElement, EndElement);

    char chunk[16384];
    size_t total = 0;
    for (;;) {
        const zip_int64_t read = zip_fread(entry.get(), chunk, sizeof chunk);
        // Compares with the room left, so total never passes the limit. The bytes counted are
        // unpacked ones, which bounds a small entry that inflates hugely. The error value is
        // tested first because the cast would turn it into a huge size.
        if (read < 0 || static_cast<size_t>(read) > kMaxWorkbookBytes - total)
            return false;
        total += static_cast<size_t>(read);
        // The empty read at the end is passed on as the final chunk; only then can expat report a
        // document that breaks off with elements still open.
        const bool last = read == 0;
        if (XML_Parse(parser.get(), chunk, static_cast<int>(read), last) != XML_STATUS_OK || state.refused)
            return false;
        if (last)
            break;
    }
    if (workbook.sheetNames.empty())
        return false;
    // An index outside the list falls back to the first sheet: activeTab 5 with three sheets
    // becomes 0.
    if (workbook.activeSheet < 0 || workbook.activeSheet >= static_cast<int>(workbook.sheetNames.size()))
        workbook.activeSheet = 0;
    return true;
}

} // namespace qdb::xlsx
