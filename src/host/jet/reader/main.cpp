// qdb-jet-reader: reads the definitions of a Jet or ACE database through
// libmdb for the library's DAO classes, which start it for every request
// (reader_protocol.h has the command line and the answer). libmdb trusts the
// file it reads: a damaged one can make it read out of bounds, loop or grow
// without end. Here that costs only this process, which limits itself
// before it touches the file.

#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/resource.h>

// mdbtools.h opens extern "C" before it includes glib, so glib comes first.
#include <glib.h>
#include <mdbtools.h>

#include "answer_writer.h"
#include "property_guard.h"
#include "reader_protocol.h"

#if defined(__SANITIZE_ADDRESS__)
#define QDB_READER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QDB_READER_ADDRESS_SANITIZER 1
#endif
#endif
// The sanitizers that map shadow memory of the size of the address space.
#if defined(QDB_READER_ADDRESS_SANITIZER) || defined(__SANITIZE_THREAD__)
#define QDB_READER_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QDB_READER_SHADOW_MEMORY 1
#endif
#endif

namespace {

using qdb::jetreader::AnswerWriter;

constexpr rlim_t kCpuSeconds = 10;

#if defined(QDB_READER_ADDRESS_SANITIZER)
} // namespace
// AddressSanitizer reserves terabytes of address space for its shadow, so an
// address-space limit would stop it from starting; its own limit on resident
// memory stands in (ASAN_OPTIONS, read after this, can still change it).
extern "C" const char *__asan_default_options() { return "hard_rss_limit_mb=256"; }
namespace {
#endif

void LimitThisProcess()
{
    // Past the soft limit the kernel sends SIGXCPU every second, at the hard limit SIGKILL.
    const rlimit cpu{kCpuSeconds, kCpuSeconds + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
#if !defined(QDB_READER_SHADOW_MEMORY)
    constexpr rlim_t kAddressSpaceBytes = rlim_t(256) << 20;
    const rlimit memory{kAddressSpaceBytes, kAddressSpaceBytes};
    setrlimit(RLIMIT_AS, &memory);
#endif
}

struct MdbCloser {
    void operator()(MdbHandle *handle) const { mdb_close(handle); }
};
struct TableDefFreer {
    void operator()(MdbTableDef *table) const { mdb_free_tabledef(table); }
};

// The file on kFileDescriptor, opened again by name: libmdb opens files itself.
std::unique_ptr<MdbHandle, MdbCloser> OpenDatabase()
{
    char path[32];
    snprintf(path, sizeof path, "/dev/fd/%d", qdb::jetreader::kFileDescriptor);
    return std::unique_ptr<MdbHandle, MdbCloser>(mdb_open(path, MDB_NOFLAGS));
}

// A column without stored properties is not required.
bool IsRequired(const MdbColumn *column)
{
    const char *required = mdb_col_get_prop(column, "Required");
    return required && g_ascii_strcasecmp(required, "yes") == 0;
}

void AnswerTable(MdbHandle *database, char *name, AnswerWriter &answer)
{
    std::unique_ptr<MdbTableDef, TableDefFreer> table(mdb_read_table_by_name(database, name, MDB_TABLE));
    if (!table || qdb::jetreader::DamagedPropertiesMet() || !mdb_read_columns(table.get())) {
        answer.Failed();
        return;
    }
    answer.Table(table->name);
    for (guint i = 0; i < table->num_cols; ++i) {
        const auto *column = static_cast<const MdbColumn *>(g_ptr_array_index(table->columns, i));
        answer.Column(column->col_type, column->col_size, column->col_num, IsRequired(column), column->name);
    }
    answer.End();
}

// The catalog's tables, Jet's own system tables flagged.
void AnswerTables(MdbHandle *database, AnswerWriter &answer)
{
    if (!mdb_read_catalog(database, MDB_TABLE) || qdb::jetreader::DamagedPropertiesMet()) {
        answer.Failed();
        return;
    }
    for (guint i = 0; i < database->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(database->catalog, i));
        if (entry->object_type == MDB_TABLE)
            answer.TableName(mdb_is_system_table(entry) != 0, entry->object_name);
    }
    answer.End();
}

} // namespace

int main(int argc, char **argv)
{
    LimitThisProcess();
    const bool databaseRequest = argc == 2 && std::strcmp(argv[1], qdb::jetreader::kDatabaseRequest) == 0;
    const bool tableRequest = argc == 3 && std::strcmp(argv[1], qdb::jetreader::kTableRequest) == 0;
    const bool tablesRequest = argc == 2 && std::strcmp(argv[1], qdb::jetreader::kTablesRequest) == 0;
    if (!databaseRequest && !tableRequest && !tablesRequest) {
        fprintf(stderr, "usage: %s %s | %s <name> | %s\n", argv[0], qdb::jetreader::kDatabaseRequest,
                qdb::jetreader::kTableRequest, qdb::jetreader::kTablesRequest);
        return 2;
    }

    AnswerWriter answer;
    auto database = OpenDatabase();
    if (!database)
        answer.Failed();
    else if (databaseRequest)
        answer.Database();
    else if (tablesRequest)
        AnswerTables(database.get(), answer);
    else
        AnswerTable(database.get(), argv[2], answer);
    return answer.WriteTo(qdb::jetreader::kAnswerDescriptor) ? 0 : 1;
}
