// HTTP/1.0 and HTTP/1.1, with and without TLS.
#pragma once

#include <string_view>

#include "net/protocol_handler.h"

namespace wexa {

const protocol_handler& http_handler();
const protocol_handler& https_handler();

/// The content codings that can be decoded, as the value of an Accept-Encoding header.
fixed_text<256> encodings_list();

} // namespace wexa
