/*
 * Asks iconv for the UTF-16 unit of each of the 256 bytes of a page and keeps the answers as a
 * table in each direction, so that later conversions are plain array look-ups. SingleBytePageFor
 * builds a page's tables on the first request, under a mutex, in a map that the whole process
 * shares. Each thread remembers its last answer, so asking again for the same page takes no lock.
 */
#include "single_byte_page.h"

#include <map>
#include <memory>
#include <mutex>

#include "iconv_converter.h"

namespace qdb_host {

namespace {

bool IsUndefinedIn1252(unsigned char byte)
{
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

// The one UTF-16 unit iconv gives for a byte, or false.
bool DecodeByte(iconv_t descriptor, unsigned char byte, WCHAR &unit)
{
    const char input = static_cast<char>(byte);
    const char *in = &input;
    size_t inLeft = 1;
    WCHAR units[2];
    char *out = reinterpret_cast<char *>(units);
    size_t outLeft = sizeof units;
    // Clears what an earlier byte may have left in the shared descriptor, so that each byte is
    // decoded on its own.
    IconvStep(descriptor, nullptr, nullptr, nullptr, nullptr);
    // The second call flushes a unit iconv may still hold back. Exactly one unit must have been
    // written: a byte that gives none or two counts as unmapped.
    if (IconvStep(descriptor, &in, &inLeft, &out, &outLeft) != IconvOutcome::Complete ||
        IconvStep(descriptor, nullptr, nullptr, &out, &outLeft) != IconvOutcome::Complete ||
        outLeft != sizeof units - sizeof(WCHAR))
        return false;
    unit = units[0];
    return true;
}

} // namespace

SingleBytePage::SingleBytePage(const CodePage &page) : m_fromWide(65536, -1)
{
    const iconv_t descriptor = CachedDescriptor(page, Direction::ToUtf16);
    for (int byte = 0; byte < 256; ++byte) {
        const auto value = static_cast<unsigned char>(byte);
        WCHAR unit = 0xFFFD;
        m_mapped[byte] = descriptor != nullptr && DecodeByte(descriptor, value, unit);
        if (!m_mapped[byte] && page.id == 1252 && IsUndefinedIn1252(value)) {
            unit = value;
            m_mapped[byte] = true;
        }
        m_toWide[byte] = m_mapped[byte] ? unit : 0xFFFD;
        // The first byte to give a unit keeps it, so where two bytes decode alike, the lower one
        // is used on the way back. Unmapped bytes stay out, or U+FFFD would encode to one of them.
        if (m_mapped[byte] && m_fromWide[unit] < 0)
            m_fromWide[unit] = static_cast<int16_t>(byte);
    }
}

const SingleBytePage *SingleBytePageFor(const CodePage &page)
{
    // Never destroyed: a conversion may still run while static objects are destroyed at exit.
    static std::mutex *guard = new std::mutex;
    static auto *pages = new std::map<UINT, std::unique_ptr<SingleBytePage>>;
    thread_local const CodePage *lastPage = nullptr;
    thread_local const SingleBytePage *lastTables = nullptr;
    // Pages are compared by address, and a null answer is remembered like any other.
    if (lastPage == &page)
        return lastTables;
    std::lock_guard<std::mutex> lock(*guard);
    std::unique_ptr<SingleBytePage> &tables = (*pages)[page.id];
    // A page without a descriptor leaves a null entry, which is tried again at the next look-up
    // that gets this far.
    if (!tables && CachedDescriptor(page, Direction::ToUtf16) != nullptr)
        tables = std::make_unique<SingleBytePage>(page);
    lastPage = &page;
    lastTables = tables.get();
    return lastTables;
}

} // namespace qdb_host
