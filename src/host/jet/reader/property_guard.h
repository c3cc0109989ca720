#pragma once

// libmdb parses the stored properties of every catalog entry it reads
// (mdb_read_catalog, also under mdb_read_table_by_name) through
// mdb_kkd_to_props. This program defines that function itself, which the
// dynamic linker binds libmdb's call to: a blob that passes
// PropertyBlobIsSound goes on to libmdb's own, a damaged one is not parsed
// and is remembered here, so that the request fails instead of answering
// from memory read past the blob.

namespace qdb::jetreader {

// Whether a damaged property blob has been met since the program started.
bool DamagedPropertiesMet();

} // namespace qdb::jetreader
