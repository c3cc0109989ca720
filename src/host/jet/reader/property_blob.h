#pragma once

// The stored properties of a catalog entry (the LvProp column of MSysObjects)
// as Jet lays them out: a signature, "KKD\0" (Jet 3) or "MR2\0" (Jet 4 and
// ACE), then blocks, each a length (4 bytes, the block's own 6 included) and
// a type (2). Block 0x80 lists the property names, each a length (2) and the
// name; blocks 0x00 and 0x01 hold values: the owner's name (4-byte length
// counting itself and the 2-byte name length, then the name) followed by
// entries, each a length (2, counting itself), a flag (1), a type (1), a
// name index (2), a value size (2) and the value. Integers are little-endian.
//
// libmdb takes every length here as it stands, so that a damaged one makes
// it read past the blob: whether that crashes depends on what lies there,
// and where it does not, the answer is made of whatever was read.

#include <cstddef>

namespace qdb::jetreader {

// Whether every block, name and value of the blob lies inside the blob. A
// blob of another signature is left to libmdb, which rejects it unread.
bool PropertyBlobIsSound(const unsigned char *blob, size_t length);

} // namespace qdb::jetreader
