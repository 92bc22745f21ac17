// What the header fields of a response do to the transfer.
#pragma once

#include <string_view>

#include "transfer/transfer.h"

namespace wexa {

/// Applies one line of the head. Most fields have no effect.
WEXAcode http_header_field(WEXA& transfer, std::string_view line);

} // namespace wexa
