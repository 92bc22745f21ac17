// TLS protocol messages, for the debug callback.
#pragma once

#include <string_view>

#include <wexa/types.h>

namespace wexa::ossl {

/// Passes on a line that names the message, and then its bytes. The arguments are those of
/// OpenSSL's message callback.
void trace_message(WEXA& transfer, bool sent, int version, int content_type,
                   std::string_view bytes) noexcept;

} // namespace wexa::ossl
