// Takes a response as it arrives: its head line by line, and then its body.
#pragma once

#include <string_view>

#include "transfer/transfer.h"

namespace wexa {

/// Does no I/O, and comes to the same result wherever the bytes are split.
WEXAcode http_write_resp(WEXA& transfer, std::string_view bytes, bool end_of_stream);

} // namespace wexa
