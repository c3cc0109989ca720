#pragma once

#include <cstddef>
#include <cstring>
#include <iconv.h>
#include <string>
#include <string_view>
#include <vector>

#include "code_pages.h"

// iconv for the double-byte code pages (internal). Descriptors are cached per
// thread (an iconv descriptor keeps conversion state, so it cannot be shared
// between threads) and closed when the thread ends.
namespace qdb_host {

// Owns one iconv descriptor; move-only.
class IconvDescriptor {
public:
    IconvDescriptor(const char *toCode, const char *fromCode);
    ~IconvDescriptor();
    IconvDescriptor(IconvDescriptor &&other) noexcept;
    IconvDescriptor &operator=(IconvDescriptor &&other) noexcept;
    IconvDescriptor(const IconvDescriptor &) = delete;
    IconvDescriptor &operator=(const IconvDescriptor &) = delete;

    bool IsOpen() const { return m_descriptor != Closed(); }
    iconv_t Get() const { return m_descriptor; }

private:
    static iconv_t Closed() { return reinterpret_cast<iconv_t>(-1); }

    iconv_t m_descriptor;
};

enum class IconvOutcome { Complete, IllegalSequence, IncompleteInput, OutputFull };

// The one call of iconv: converts what it can, advancing the pointers and
// counts; with in == nullptr it writes the shift sequence that ends the text.
IconvOutcome IconvStep(iconv_t descriptor, const char **in, size_t *inLeft, char **out, size_t *outLeft);

enum class Direction { ToUtf16, FromUtf16, ToUtf8, FromUtf8 };

// The calling thread's descriptor for a page and direction, opened on first
// use; nullptr when iconv does not know the page.
iconv_t CachedDescriptor(const CodePage &page, Direction direction);

// What to do with input iconv cannot convert: skip that many input bytes
// (at least 1) and write the replacement bytes instead.
struct Replacement {
    size_t skip;
    const char *bytes;
    size_t length;
};

// glibc's iconv passes over the Unicode tag characters (U+E0000 to U+E007F)
// without a word, where Windows gives the default character, as for any
// character a page lacks. Before a text in UTF-8 or UTF-16 goes to iconv
// toward a code page, each of them is swapped here for U+E0080, which no page
// has either, so that iconv refuses it like the others. The text is copied
// only when it holds one; data then points into copy.
void ExposeTagCharacters(const WCHAR *&data, size_t length, std::vector<WCHAR> &copy);
// The UTF-8 form from the first F3 byte on (the first byte of every tag character).
void ExposeTagCharactersFrom(const char *&data, size_t length, const char *firstF3, std::string &copy);
// Inline: most texts hold no F3 byte.
inline void ExposeTagCharacters(const char *&data, size_t length, std::string &copy)
{
    if (const void *firstF3 = std::memchr(data, 0xF3, length))
        ExposeTagCharactersFrom(data, length, static_cast<const char *>(firstF3), copy);
}

// Converts all of [in, in + inLength) into out (replaced, not appended),
// after the bytes of kept, which it copies as they are (a part of the text
// known to convert to itself); it asks onFailure(at, left) for each position
// iconv refuses; a text may be converted more than once (into more room), so
// onFailure answers alike each time. Out is a std::string or a std::vector of
// 16-bit units. For the stateless pages the layer converts with iconv (the
// double-byte pages and UTF-16): no shift state is reset before or flushed
// after, which would cost two more calls per text.
template <class Out, class OnFailure>
void ConvertAll(iconv_t descriptor, const char *in, size_t inLength, Out &out, OnFailure onFailure,
                std::string_view kept = {});
// The same as a new string, built from the converted bytes in one step.
template <class OnFailure>
std::string ConvertedText(iconv_t descriptor, const char *in, size_t inLength, OnFailure onFailure,
                          std::string_view kept = {});

} // namespace qdb_host

#include "iconv_converter_inl.h"
