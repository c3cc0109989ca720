/*
 * Runs an object's own Serialize through an archive over a memory file, writing into the caller's
 * file or reading from the caller's bytes.
 */
#include "object_payload.h"

namespace qdb_binding {

namespace {
const int kArchiveBufferSize = 4096;
}

void StoreObject(CObject &object, CMemFile &file)
{
    CArchive archive(&file, CArchive::store, kArchiveBufferSize);
    object.Serialize(archive);
    // Close flushes what the archive still buffers; until then file may lack the last bytes and
    // report too short a length.
    archive.Close();
}

void LoadObject(CObject &object, const void *bytes, int size)
{
    CMemFile file(static_cast<const BYTE *>(bytes), static_cast<UINT>(size));
    CArchive archive(&file, CArchive::load, kArchiveBufferSize);
    object.Serialize(archive);
    archive.Close();
}

} // namespace qdb_binding
