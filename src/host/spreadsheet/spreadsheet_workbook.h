#pragma once

// Internal to CXLControl: what the workbook part of an .xlsx archive says.

#include <cstddef>
#include <string>
#include <vector>

#include <zip.h>

namespace qdb::xlsx {

struct Workbook {
    std::vector<std::string> sheetNames; // UTF-8, in workbook order
    int activeSheet = 0;                 // index into sheetNames
};

// What a workbook may hold before it is refused: far more than a spreadsheet
// application makes (sheet names have at most 31 characters), little enough
// that a crafted part cannot exhaust the application's memory.
constexpr size_t kMaxSheets = 65535;
constexpr size_t kMaxNameBytes = size_t(4) << 20;      // all sheet names together
constexpr size_t kMaxWorkbookBytes = size_t(64) << 20; // of xl/workbook.xml, unpacked

// Reads xl/workbook.xml of the open archive. False when the part is missing,
// is not well-formed XML, lists no sheet, is over one of the limits above, or
// memory runs out while it is read.
bool ReadWorkbook(zip_t *archive, Workbook &workbook);

} // namespace qdb::xlsx
