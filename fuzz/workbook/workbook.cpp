// The workbook reader: a first byte that is even makes the rest the
// xl/workbook.xml of an archive built in memory; an odd one makes the rest
// a whole archive. A workbook that reads must name a sheet that exists.
#include <cstddef>
#include <cstdint>

#include <zip.h>

#include "spreadsheet_workbook.h"

namespace {

// An archive in memory holding `part` as xl/workbook.xml, stored.
zip_source_t *ArchiveOf(const uint8_t *part, size_t size)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *bytes = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(bytes);
    zip_t *writer = zip_open_from_source(bytes, ZIP_TRUNCATE, &error);
    zip_source_t *entry = zip_source_buffer(writer, part, size, 0);
    const zip_int64_t index = zip_file_add(writer, "xl/workbook.xml", entry, 0);
    zip_set_file_compression(writer, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    zip_close(writer);
    zip_error_fini(&error);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *bytes =
        data[0] % 2 == 0 ? ArchiveOf(data + 1, size - 1) : zip_source_buffer_create(data + 1, size - 1, 0, &error);
    // An archive that opens owns the bytes from then on.
    if (zip_t *archive = zip_open_from_source(bytes, ZIP_RDONLY, &error)) {
        qdb::xlsx::Workbook workbook;
        if (qdb::xlsx::ReadWorkbook(archive, workbook) &&
            (workbook.activeSheet < 0 || workbook.activeSheet >= static_cast<int>(workbook.sheetNames.size()) ||
             workbook.sheetNames.size() > qdb::xlsx::kMaxSheets))
            __builtin_trap();
        zip_discard(archive);
    } else {
        zip_source_free(bytes);
    }
    zip_error_fini(&error);
    return 0;
}
