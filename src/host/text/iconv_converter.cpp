#include "iconv_converter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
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

// U+E0080 in UTF-8 (F3 A0 82 80) and its low surrogate in UTF-16 (after DB40).
constexpr unsigned char kUntaggedThird = 0x82, kUntaggedFourth = 0x80;
constexpr WCHAR kTagHighSurrogate = 0xDB40, kUntaggedLowSurrogate = 0xDC80;

// U+E0000 to U+E007F: F3 A0 80..81 xx in UTF-8, DB40 DC00..DC7F in UTF-16.
bool IsTagCharacter(const unsigned char *p, const unsigned char *end)
{
    return end - p >= 4 && p[0] == 0xF3 && p[1] == 0xA0 && (p[2] == 0x80 || p[2] == 0x81) && (p[3] & 0xC0) == 0x80;
}

bool IsTagCharacter(const WCHAR *p, const WCHAR *end)
{
    return end - p >= 2 && p[0] == kTagHighSurrogate && p[1] >= 0xDC00 && p[1] < kUntaggedLowSurrogate;
}

} // namespace

void ExposeTagCharactersFrom(const char *&data, size_t length, const char *firstF3, std::string &copy)
{
    const auto *begin = reinterpret_cast<const unsigned char *>(data);
    const auto *end = begin + length;
    const auto *p = reinterpret_cast<const unsigned char *>(firstF3);
    while (p != nullptr && !IsTagCharacter(p, end))
        p = static_cast<const unsigned char *>(std::memchr(p + 1, 0xF3, static_cast<size_t>(end - p - 1)));
    if (p == nullptr)
        return;
    copy.assign(data, length);
    for (size_t i = static_cast<size_t>(p - begin); i + 4 <= length; ++i) {
        if (IsTagCharacter(begin + i, end)) {
            copy[i + 2] = static_cast<char>(kUntaggedThird);
            copy[i + 3] = static_cast<char>(kUntaggedFourth);
            i += 3;
        }
    }
    data = copy.data();
}

void ExposeTagCharacters(const WCHAR *&data, size_t length, std::vector<WCHAR> &copy)
{
    const WCHAR *end = data + length;
    const WCHAR *p = data;
    while (p < end && !IsTagCharacter(p, end))
        ++p;
    if (p == end)
        return;
    copy.assign(data, end);
    for (size_t i = static_cast<size_t>(p - data); i + 2 <= length; ++i) {
        if (IsTagCharacter(copy.data() + i, copy.data() + length)) {
            copy[i + 1] = kUntaggedLowSurrogate;
            ++i;
        }
    }
    data = copy.data();
}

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

namespace {

// The last answer of CachedDescriptor in a plain slot, the one look-up for
// most texts (those of one page come in runs); the thread's list behind it
// owns every descriptor.
struct LastAnswer {
    UINT page;
    Direction direction;
    iconv_t descriptor;
};
constexpr LastAnswer kNoAnswer{0, Direction::ToUtf16, nullptr}; // no page has the number 0
thread_local LastAnswer t_lastAnswer = kNoAnswer;

// The thread's descriptors; when they close at the thread's end, the slot
// forgets its answer with them.
struct ThreadConverters : std::vector<CachedConverter> {
    ~ThreadConverters() { t_lastAnswer = kNoAnswer; }
};

__attribute__((noinline)) iconv_t LookUpDescriptor(const CodePage &page, Direction direction)
{
    thread_local ThreadConverters converters;
    auto found = std::find_if(converters.begin(), converters.end(), [&](const CachedConverter &converter) {
        return converter.page == page.id && converter.direction == direction;
    });
    // A page iconv lacks is remembered too, so it is not looked up again.
    if (found == converters.end())
        found = converters.insert(converters.end(), {page.id, direction, OpenFor(page, direction)});
    t_lastAnswer = {page.id, direction, found->descriptor.IsOpen() ? found->descriptor.Get() : nullptr};
    return t_lastAnswer.descriptor;
}

} // namespace

iconv_t CachedDescriptor(const CodePage &page, Direction direction)
{
    const LastAnswer &last = t_lastAnswer;
    if (last.page == page.id && last.direction == direction)
        return last.descriptor;
    return LookUpDescriptor(page, direction);
}

} // namespace qdb_host
