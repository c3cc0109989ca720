#pragma once

#include <string>
#include <string_view>

namespace qdbtool {

// Appends a UTF-8 text as a JSON string, quoted, with the quote, the backslash
// and the control characters escaped.
void AppendJsonString(std::string &out, std::string_view utf8);

} // namespace qdbtool
