#include "property_guard.h"

#include <dlfcn.h>

// mdbtools.h opens extern "C" before it includes glib, so glib comes first.
#include <glib.h>
#include <mdbtools.h>

#include "property_blob.h"

namespace qdb::jetreader {

namespace {

bool damagedPropertiesMet = false;

using PropertyParser = GPtrArray *(*)(MdbHandle *, void *, size_t);

// libmdb's own parser, the next definition after this program's.
PropertyParser LibraryParser()
{
    static const PropertyParser parser = reinterpret_cast<PropertyParser>(::dlsym(RTLD_NEXT, "mdb_kkd_to_props"));
    return parser;
}

} // namespace

bool DamagedPropertiesMet() { return damagedPropertiesMet; }

} // namespace qdb::jetreader

extern "C" GPtrArray *mdb_kkd_to_props(MdbHandle *mdb, void *kkd, size_t len)
{
    using namespace qdb::jetreader;
    const PropertyParser parser = LibraryParser();
    // Without libmdb's parser the properties cannot be read: as damaged.
    if (!parser || !PropertyBlobIsSound(static_cast<const unsigned char *>(kkd), len)) {
        damagedPropertiesMet = true;
        return nullptr;
    }
    return parser(mdb, kkd, len);
}
