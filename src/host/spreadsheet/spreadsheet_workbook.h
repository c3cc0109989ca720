#pragma once

// Internal to CXLControl: what the workbook part of an .xlsx archive says.

#include <string>
#include <vector>

#include <zip.h>

namespace qdb::xlsx {

struct Workbook {
    std::vector<std::string> sheetNames; // UTF-8, in workbook order
    int activeSheet = 0;                 // index into sheetNames
};

// Reads xl/workbook.xml of the open archive. False when the part is missing,
// is not well-formed XML or lists no sheet.
bool ReadWorkbook(zip_t *archive, Workbook &workbook);

} // namespace qdb::xlsx
