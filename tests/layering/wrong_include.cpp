// A grid-table store source as it must never be written: the store may use
// only the platform layer, and this file reaches the embedded layer, both by
// its include and by its call. The layering check takes it for a source of
// src/gridstore and must flag both.
#include "qdb/embedded/database.h"

bool OpenThroughTheEmbeddedLayer(CQDB &db, const CString &path) { return db.OpenDB(path, false); }
