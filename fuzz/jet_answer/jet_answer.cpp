// The library's decoder of the Jet reader program's answers. Whatever it
// accepts must keep the answer's own limits.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "reader_answer.h"
#include "reader_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace qdb::jetreader;
    const Answer answer = DecodeAnswer(std::string_view(reinterpret_cast<const char *>(data), size));
    bool sound = answer.kind == Answer::Kind::table || (answer.tableName.empty() && answer.columns.empty());
    sound = sound && answer.columns.size() <= kMaxColumns && answer.tableName.size() <= kMaxNameBytes;
    for (const Column &column : answer.columns)
        sound = sound && column.name.size() <= kMaxNameBytes && column.name.find('\0') == std::string::npos;
    if (!sound)
        __builtin_trap();
    return 0;
}
