// The local end of a connection: the text that chooses it, and the binding.
#pragma once

#include <string_view>

#include "transfer/transfer.h"

namespace wexa {

/// Reads "if!NAME", "host!NAME", "ifhost!NAME!HOST" or a plain name. On failure, `choice` stays.
WEXAcode parse_interface(std::string_view text, interface_choice& choice);

/// Binds an IPv4 socket to the address and port that the settings ask for, if they ask for any.
/// Waits for a name to be resolved.
WEXAcode bind_local(WEXA& transfer, wexa_socket_t socket);

} // namespace wexa
