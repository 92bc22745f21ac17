// The end of one request.
#pragma once

#include "transfer/transfer.h"

namespace wexa {

/// Lets the protocol finish, and returns the transfer's connection to the pool or closes it. A
/// `premature` end is one that leaves the connection in an unknown state. Gives the request's
/// result as the protocol sees it.
WEXAcode multi_done(WEXA& transfer, WEXAcode status, bool premature) noexcept;

/// multi_done() for a request that went well, unless a callback has paused on what the protocol
/// wrote as it finished. Then the request keeps its connection, so that the pause can be lifted,
/// and is `waiting` for what was held to be taken; a later call finishes it.
WEXAcode multi_done_once_delivered(WEXA& transfer, bool& waiting) noexcept;

} // namespace wexa
