// Texts, options and their values as C source spells them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <wexa/options.h>

namespace tool {

/// The inside of a string literal. A long text is cut, and then ends with "...".
std::string c_escape(std::string_view bytes);

/// How many bytes the literal of c_escape() holds for a text of this size.
std::size_t c_escaped_size(std::size_t size);

std::string_view option_name(WEXAoption option);

/// The value of a long option, by name where it has one. A bit mask takes several lines.
std::vector<std::string> long_expression(WEXAoption option, long value);

} // namespace tool
