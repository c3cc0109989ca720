/*
 * Checks the nested lengths of a property blob while staying inside it. PropertyBlobIsSound walks
 * the blocks and passes those of names or values to NamesFit or ValuesFit, which walk the items
 * within. Each level compares a stored length with the bytes left before stepping on, and one
 * misfit fails the whole blob.
 */
#include "property_blob.h"

#include <cstdint>
#include <cstring>

namespace qdb::jetreader {

namespace {

constexpr size_t kBlockHeaderBytes = 4 + 2;
constexpr size_t kOwnerHeaderBytes = 4 + 2;
constexpr size_t kEntryHeaderBytes = 2 + 1 + 1 + 2 + 2;
constexpr unsigned kNamesBlock = 0x80;
constexpr unsigned kValuesBlock = 0x00;
constexpr unsigned kMoreValuesBlock = 0x01;

uint32_t Int16At(const unsigned char *at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8; }
uint32_t Int32At(const unsigned char *at) { return Int16At(at) | Int16At(at + 2) << 16; }

// Names from begin to end, each after its 2-byte length.
bool NamesFit(const unsigned char *begin, const unsigned char *end)
{
    while (begin < end) {
        // The first test keeps the subtraction from wrapping. An empty name passes and advances by
        // its 2 length bytes.
        if (size_t(end - begin) < 2 || Int16At(begin) > size_t(end - begin) - 2)
            return false;
        begin += 2 + Int16At(begin);
    }
    return true;
}

// The owner's name, then entries that each hold their value.
bool ValuesFit(const unsigned char *begin, const unsigned char *end)
{
    if (size_t(end - begin) < kOwnerHeaderBytes)
        return false;
    const uint32_t owner = Int32At(begin);
    // The lower bound comes first so that the subtraction cannot wrap. A 5-byte name needs an
    // owner length of at least 11, the 6 header bytes included.
    if (owner < kOwnerHeaderBytes || owner > size_t(end - begin) || Int16At(begin + 4) > owner - kOwnerHeaderBytes)
        return false;
    for (begin += owner; begin < end;) {
        if (size_t(end - begin) < kEntryHeaderBytes)
            return false;
        const uint32_t entry = Int16At(begin);
        if (entry < kEntryHeaderBytes || entry > size_t(end - begin) || Int16At(begin + 6) > entry - kEntryHeaderBytes)
            return false;
        begin += entry;
    }
    return true;
}

} // namespace

bool PropertyBlobIsSound(const unsigned char *blob, size_t length)
{
    if (length < 4 || (std::memcmp(blob, "KKD", 4) != 0 && std::memcmp(blob, "MR2", 4) != 0))
        return true;
    for (size_t at = 4; at < length;) {
        if (length - at < kBlockHeaderBytes)
            return false;
        const uint32_t block = Int32At(blob + at);
        // Without the lower bound, a length of 0 would leave `at` in place and the loop would
        // never end.
        if (block < kBlockHeaderBytes || block > length - at)
            return false;
        const unsigned char *contents = blob + at + kBlockHeaderBytes;
        const unsigned char *end = blob + at + block;
        const uint32_t type = Int16At(blob + at + 4);
        // A block of any other type passes on its length alone.
        if ((type == kNamesBlock && !NamesFit(contents, end)) ||
            ((type == kValuesBlock || type == kMoreValuesBlock) && !ValuesFit(contents, end)))
            return false;
        at += block;
    }
    return true;
}

} // namespace qdb::jetreader
