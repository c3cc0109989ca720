#pragma once

#include <memory>
#include <string>

#include "results.h"

// The writers behind MakeResultWriter, one source each.
namespace qdbtool {

std::unique_ptr<ResultWriter> MakeCsvWriter(Output &out);
std::unique_ptr<ResultWriter> MakeJsonWriter(Output &out);
std::unique_ptr<ResultWriter> MakeBoxWriter(Output &out, const std::string &nullText);

// A blob's bytes in hexadecimal digits, as the box and JSON formats show it.
void AppendHex(std::string &out, std::string_view bytes);

} // namespace qdbtool
