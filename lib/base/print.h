// Formats C's variable arguments, for the public printf family.
#pragma once

#include <cstdarg>
#include <string_view>

#include "wexax/format.h"

namespace wexa {

/// Gives the number of characters that the sink took. A faulty format prints nothing.
std::size_t format_va(wexax::format_sink sink, std::string_view format, std::va_list arguments);

} // namespace wexa
