#pragma once

#include <string>

// Passwords never come from the command line, where ps and the shell's
// history show them: from the environment variable QDB_PASSWORD, or typed at
// a prompt on the terminal, without echo.
namespace qdbtool {

// QDB_PASSWORD when set; otherwise, when ask is true, the text typed at a
// prompt on the controlling terminal; otherwise the empty password.
std::string Password(bool ask, const std::string &prompt);

} // namespace qdbtool
