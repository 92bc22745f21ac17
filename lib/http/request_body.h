// Where the body of a request comes from, and how it is framed.
#pragma once

#include "transfer/transfer.h"

namespace wexa {

constexpr bool has_body(request_method method) {
  return method == request_method::put || is_post(method);
}

/// Installs the body's source, skips what a resumed upload has sent before, and decides
/// `upload_chunked`. A form puts its Content-Type line into `form_type_line`.
WEXAcode http_body_setup(WEXA& transfer, bool may_chunk, string& form_type_line);

} // namespace wexa
