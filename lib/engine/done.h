// The end of one request.
#pragma once

#include "transfer/transfer.h"

namespace wexa {

/// Lets the protocol finish, and returns the transfer's connection to the pool or closes it. A
/// `premature` end is one that leaves the connection in an unknown state. Gives the request's
/// result as the protocol sees it.
WEXAcode multi_done(WEXA& transfer, WEXAcode status, bool premature) noexcept;

} // namespace wexa
