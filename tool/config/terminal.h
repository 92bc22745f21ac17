// The user's terminal: its width, and asking it for a password.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tool {

/// The width to wrap at and to draw bars in, as it is right now.
std::size_t terminal_columns();

/// Prompts on standard error and reads one line without echo: from the controlling terminal, or
/// from standard input when there is none.
std::string read_password(std::string_view prompt);

} // namespace tool
