#include "iconv_converter.h"

#include <cerrno>
#include <utility>
#include <vector>

namespace qdb_host {

namespace {

#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr const char *kUtf16 = "UTF-16BE";
#else
constexpr const char *kUtf16 = "UTF-16LE";
#endif

struct CachedConverter {
    UINT page;
    Direction direction;
    IconvDescriptor descriptor;
};

IconvDescriptor OpenFor(const CodePage &page, Direction direction)
{
    switch (direction) {
    case Direction::ToUtf16: return IconvDescriptor(kUtf16, page.iconvName);
    case Direction::FromUtf16: return IconvDescriptor(page.iconvName, kUtf16);
    case Direction::ToUtf8: return IconvDescriptor("UTF-8", page.iconvName);
    case Direction::FromUtf8: break;
    }
    return IconvDescriptor(page.iconvName, "UTF-8");
}

} // namespace

IconvDescriptor::IconvDescriptor(const char *toCode, const char *fromCode) : m_descriptor(iconv_open(toCode, fromCode))
{
}

IconvDescriptor::~IconvDescriptor()
{
    if (IsOpen())
        iconv_close(m_descriptor);
}

IconvDescriptor::IconvDescriptor(IconvDescriptor &&other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, Closed()))
{
}

IconvDescriptor &IconvDescriptor::operator=(IconvDescriptor &&other) noexcept
{
    if (this != &other) {
        if (IsOpen())
            iconv_close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, Closed());
    }
    return *this;
}

IconvOutcome IconvStep(iconv_t descriptor, const char **in, size_t *inLeft, char **out, size_t *outLeft)
{
    // glibc declares the input as char ** although it never writes through it.
    if (iconv(descriptor, const_cast<char **>(in), inLeft, out, outLeft) != static_cast<size_t>(-1))
        return IconvOutcome::Complete;
    switch (errno) {
    case E2BIG: return IconvOutcome::OutputFull;
    case EINVAL: return IconvOutcome::IncompleteInput;
    default: return IconvOutcome::IllegalSequence;
    }
}

iconv_t CachedDescriptor(const CodePage &page, Direction direction)
{
    thread_local std::vector<CachedConverter> converters;
    thread_local const CachedConverter *last = nullptr; // texts of one page come in runs
    if (last != nullptr && last->page == page.id && last->direction == direction)
        return last->descriptor.IsOpen() ? last->descriptor.Get() : nullptr;
    for (const CachedConverter &converter : converters) {
        if (converter.page == page.id && converter.direction == direction) {
            last = &converter;
            return converter.descriptor.IsOpen() ? converter.descriptor.Get() : nullptr;
        }
    }
    // A page iconv lacks is remembered too, so it is not looked up again.
    converters.push_back({page.id, direction, OpenFor(page, direction)});
    last = &converters.back(); // the vector may have moved: the cached entry is re-pointed
    return last->descriptor.IsOpen() ? last->descriptor.Get() : nullptr;
}

} // namespace qdb_host
