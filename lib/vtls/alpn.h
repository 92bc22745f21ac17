// ALPN, by which a client names the protocols that it could speak. There is only one to offer.
#pragma once

#include <string_view>

#include "transfer/trace.h"

namespace wexa {

/// Each name follows its length.
inline constexpr std::string_view alpn_wire_offer = "\x08"
                                                    "http/1.1";
inline constexpr std::string_view alpn_offer = alpn_wire_offer.substr(1);

/// Whatever the server answered, the connection goes on with the one protocol.
inline void alpn_report_answer(WEXA& transfer, std::string_view protocol) {
  if (protocol.empty())
    info_message(transfer, "ALPN: server did not agree on a protocol. Uses default.");
  else if (protocol == alpn_offer)
    info_message(transfer, "ALPN: server accepted %s", protocol);
  else
    fail_message(transfer, "unsupported ALPN protocol: '%s'", protocol);
}

} // namespace wexa
