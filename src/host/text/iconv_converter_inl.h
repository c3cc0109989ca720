#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

namespace qdb_host {

// Converts all of [in, in + inLength) into [out, out + capacity); false when
// it does not fit. used: the bytes written.
template <class OnFailure>
bool ConvertInto(iconv_t descriptor, const char *in, size_t inLength, char *out, size_t capacity, size_t &used,
                 OnFailure &onFailure)
{
    char *write = out;
    size_t outLeft = capacity;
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

template <class Out, class OnFailure>
void ConvertAll(iconv_t descriptor, const char *in, size_t inLength, Out &out, OnFailure onFailure)
{
    using Unit = typename Out::value_type;
    // Room for every page's longest result; a text full of replacements may
    // need more, and is converted again into twice the room.
    size_t capacity = inLength * 2 + 16;
    size_t used = 0;
    // Short texts, nearly all that the library converts, are converted on the
    // stack and copied into out once, so that out holds just the result.
    alignas(Unit) char local[512];
    if (capacity <= sizeof local) {
        if (ConvertInto(descriptor, in, inLength, local, sizeof local, used, onFailure)) {
            const auto *first = reinterpret_cast<const Unit *>(local);
            const auto *last = reinterpret_cast<const Unit *>(local + used);
            // A string is built whole (cheaper than an assignment into it); a
            // vector, a caller's scratch, keeps its room.
            if constexpr (std::is_same_v<Out, std::string>)
                out = Out(first, last);
            else
                out.assign(first, last);
            return;
        }
        capacity = sizeof local * 2;
    }
    for (;; capacity *= 2) {
        out.resize(capacity / sizeof(Unit) + 1);
        if (ConvertInto(descriptor, in, inLength, reinterpret_cast<char *>(out.data()), out.size() * sizeof(Unit), used,
                        onFailure)) {
            out.resize(used / sizeof(Unit));
            return;
        }
    }
}

} // namespace qdb_host
