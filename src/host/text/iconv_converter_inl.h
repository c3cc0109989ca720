#pragma once

#include <algorithm>
#include <cstring>

namespace qdb_host {

template <class Out, class OnFailure>
void ConvertAll(iconv_t descriptor, const char *in, size_t inLength, Out &out, OnFailure onFailure)
{
    constexpr size_t unit = sizeof(typename Out::value_type);
    size_t used = 0;
    size_t inLeft = inLength;
    out.resize((inLength * 2 + 16) / unit);
    while (inLeft > 0) {
        char *write = reinterpret_cast<char *>(out.data()) + used;
        size_t outLeft = out.size() * unit - used;
        const IconvOutcome outcome = IconvStep(descriptor, &in, &inLeft, &write, &outLeft);
        used = out.size() * unit - outLeft;
        if (outcome == IconvOutcome::Complete)
            break;
        if (outcome == IconvOutcome::OutputFull) {
            out.resize(out.size() * 2 + 16);
            continue;
        }
        const Replacement replacement = onFailure(in, inLeft);
        while (out.size() * unit - used < replacement.length)
            out.resize(out.size() * 2 + 16);
        std::memcpy(reinterpret_cast<char *>(out.data()) + used, replacement.bytes, replacement.length);
        used += replacement.length;
        const size_t skip = std::min(std::max<size_t>(replacement.skip, 1), inLeft);
        in += skip;
        inLeft -= skip;
    }
    out.resize(used / unit);
}

} // namespace qdb_host
