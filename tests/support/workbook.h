#pragma once

// Real .xlsx workbooks for the tests, written with libxlsxwriter.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace qdbtest {

// Writes a workbook whose sheets carry the given UTF-8 names (one text cell
// each), with sheet `active` selected. Returns false when it cannot.
bool WriteWorkbook(const std::string &path, const std::vector<std::string> &sheetNames, int active = 0);

// Writes a zip archive holding the given (name, content) entries.
bool WriteZip(const std::string &path, const std::vector<std::pair<std::string, std::string>> &entries);

// `count` sheet entries of an xl/workbook.xml, all named `name`.
std::string SheetEntries(size_t count, const std::string &name = "s");
// The text of an xl/workbook.xml listing the sheet entries, with `padding`
// bytes of white space before the list.
std::string WorkbookPart(const std::string &sheetEntries, size_t padding = 0);

// The file's bytes ("" when it cannot be read).
std::string FileBytes(const std::string &path);

} // namespace qdbtest
