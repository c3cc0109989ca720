/*
 * Builds .xlsx workbooks and plain zip archives on disk, and reads files back as bytes.
 * WriteWorkbook leaves the format to libxlsxwriter, while WriteZip packs entries exactly as given,
 * so a test can compose the XML itself. SheetEntries repeats one sheet element, WorkbookPart wraps
 * such a run in a workbook document, and the result can serve as the content of a WriteZip entry.
 */
#include "support/workbook.h"

#include <xlsxwriter.h>
#include <zip.h>

#include <fstream>
#include <sstream>

namespace qdbtest {

bool WriteWorkbook(const std::string &path, const std::vector<std::string> &sheetNames, int active)
{
    lxw_workbook *workbook = workbook_new(path.c_str());
    if (!workbook)
        return false;
    for (size_t i = 0; i < sheetNames.size(); ++i) {
        lxw_worksheet *sheet = workbook_add_worksheet(workbook, sheetNames[i].c_str());
        if (!sheet)
            continue;
        worksheet_write_string(sheet, 0, 0, sheetNames[i].c_str(), nullptr);
        if (static_cast<int>(i) == active)
            worksheet_activate(sheet);
    }
    // The file is assembled here and the workbook freed, so write errors show up in this result.
    return workbook_close(workbook) == LXW_NO_ERROR;
}

bool WriteZip(const std::string &path, const std::vector<std::pair<std::string, std::string>> &entries)
{
    int error = 0;
    zip_t *archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const auto &[name, content] : entries) {
        // The final 0 leaves the buffer with the caller: libzip reads it at zip_close, so entries
        // must stay unchanged until then.
        zip_source_t *source = zip_source_buffer(archive, content.data(), content.size(), 0);
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
            // A source that was not added still belongs to this function.
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

std::string SheetEntries(size_t count, const std::string &name)
{
    const std::string sheet = "<sheet name=\"" + name + "\"/>";
    std::string entries;
    entries.reserve(count * sheet.size());
    for (size_t i = 0; i < count; ++i)
        entries += sheet;
    return entries;
}

std::string WorkbookPart(const std::string &sheetEntries, size_t padding)
{
    return "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
           std::string(padding, ' ') + "<sheets>" + sheetEntries + "</sheets></workbook>";
}

std::string FileBytes(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

} // namespace qdbtest
