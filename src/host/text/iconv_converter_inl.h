#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace qdb_host {

// Writes kept, then converts all of [in, in + inLength), into [out, out +
// capacity); false when the conversion does not fit (the room always holds
// kept). used: the bytes written. Inlined: it runs for every text converted.
template <class OnFailure>
__attribute__((always_inline)) inline bool ConvertInto(iconv_t descriptor, std::string_view kept, const char *in,
                                                       size_t inLength, char *out, size_t capacity, size_t &used,
                                                       OnFailure &onFailure)
{
    if (!kept.empty())
        std::memcpy(out, kept.data(), kept.size());
    char *write = out + kept.size();
    size_t outLeft = capacity - kept.size();
    size_t inLeft = inLength;
    while (inLeft > 0) {
        const IconvOutcome outcome = IconvStep(descriptor, &in, &inLeft, &write, &outLeft);
        if (outcome == IconvOutcome::Complete)
            break;
        if (outcome == IconvOutcome::OutputFull)
            return false;
        const Replacement replacement = onFailure(in, inLeft);
        if (outLeft < replacement.length)
            return false;
        std::memcpy(write, replacement.bytes, replacement.length);
        write += replacement.length;
        outLeft -= replacement.length;
        const size_t skip = std::min(std::max<size_t>(replacement.skip, 1), inLeft);
        in += skip;
        inLeft -= skip;
    }
    used = capacity - outLeft;
    return true;
}

// Room for every page's longest result; a text full of replacements may need
// more, and is converted again into twice the room. Short texts, nearly all
// that the library converts, are converted on the stack first and copied
// once, so that the result holds just the text.
constexpr size_t kStackRoom = 512;
inline size_t FirstRoom(std::string_view kept, size_t inLength) { return (kept.size() + inLength) * 2 + 16; }

// The conversion where it did not fit on the stack, into out's own room.
template <class Out, class OnFailure>
void ConvertGrowing(iconv_t descriptor, std::string_view kept, const char *in, size_t inLength, Out &out,
                    OnFailure &onFailure)
{
    using Unit = typename Out::value_type;
    size_t capacity = FirstRoom(kept, inLength);
    if (capacity <= kStackRoom)
        capacity = kStackRoom * 2;
    for (size_t used = 0;; capacity *= 2) {
        out.resize(capacity / sizeof(Unit) + 1);
        if (ConvertInto(descriptor, kept, in, inLength, reinterpret_cast<char *>(out.data()), out.size() * sizeof(Unit),
                        used, onFailure)) {
            out.resize(used / sizeof(Unit));
            return;
        }
    }
}

template <class OnFailure>
std::string ConvertedText(iconv_t descriptor, const char *in, size_t inLength, OnFailure onFailure,
                          std::string_view kept)
{
    char local[kStackRoom];
    size_t used = 0;
    if (FirstRoom(kept, inLength) <= sizeof local &&
        ConvertInto(descriptor, kept, in, inLength, local, sizeof local, used, onFailure))
        return std::string(local, used);
    std::string out;
    ConvertGrowing(descriptor, kept, in, inLength, out, onFailure);
    return out;
}

template <class Out, class OnFailure>
void ConvertAll(iconv_t descriptor, const char *in, size_t inLength, Out &out, OnFailure onFailure,
                std::string_view kept)
{
    if constexpr (std::is_same_v<Out, std::string>) {
        // A string is built whole (cheaper than an assignment into it).
        out = ConvertedText(descriptor, in, inLength, onFailure, kept);
    } else {
        // A vector, a caller's scratch, keeps its room.
        using Unit = typename Out::value_type;
        alignas(Unit) char local[kStackRoom];
        size_t used = 0;
        if (FirstRoom(kept, inLength) <= sizeof local &&
            ConvertInto(descriptor, kept, in, inLength, local, sizeof local, used, onFailure)) {
            out.assign(reinterpret_cast<const Unit *>(local), reinterpret_cast<const Unit *>(local + used));
            return;
        }
        ConvertGrowing(descriptor, kept, in, inLength, out, onFailure);
    }
}

} // namespace qdb_host
