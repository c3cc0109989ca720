/*
 * Picks the writer for a chosen output format, and spells raw bytes as hexadecimal digits for the
 * writers that show blobs.
 */
#include "results.h"

#include "results_writers.h"

namespace qdbtool {

std::unique_ptr<ResultWriter> MakeResultWriter(const FormatChoice &choice, Output &out)
{
    if (choice.format == "csv")
        return MakeCsvWriter(out);
    if (choice.format == "json")
        return MakeJsonWriter(out);
    // Whatever is not exactly "csv" or "json" lands here, an unknown name included; nullText
    // matters to this writer alone.
    return MakeBoxWriter(out, choice.nullText);
}

void AppendHex(std::string &out, std::string_view bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    for (const char c : bytes) {
        // Unsigned, so that a byte from 0x80 up cannot give a negative index: 0xA7 splits into 10
        // and 7 and appends "a7".
        const auto byte = static_cast<unsigned char>(c);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0x0F];
    }
}

} // namespace qdbtool
