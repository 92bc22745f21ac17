// Texts as JSON strings.
#pragma once

#include <string>
#include <string_view>

namespace tool {

/// Escapes quotes, backslashes and control characters. All other bytes stay as they are.
std::string json_quote(std::string_view text);

/// A whole string with its quotes, valid whatever the input: a byte that is not part of
/// well-formed UTF-8 is written as the Latin-1 character of its value.
std::string json_string(std::string_view text);

} // namespace tool
