#pragma once

#include "qdb/host/object.h"

namespace qdb_binding {

// The stored form of an object item: exactly the bytes its own Serialize
// writes to a storing archive (no class name, marker or length around them).
// Fills file, which must be empty, and leaves the bytes in it.
void StoreObject(CObject &object, CMemFile &file);

// Hands size bytes (size > 0) to the object's Serialize through a loading
// archive positioned at their start. Whatever the object's Serialize raises
// (a CArchiveException when it reads past the end) passes on.
void LoadObject(CObject &object, const void *bytes, int size);

} // namespace qdb_binding
