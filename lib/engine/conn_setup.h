// Gets a request its connection: one from the pool, or a new one.
#pragma once

#include "dns/cache.h"
#include "transfer/transfer.h"

namespace wexa {

/// Attaches the transfer to a connection and starts the request. Sets `resolving` when the host's
/// addresses are still to come. WEXAE_CONNECTION_LIMIT means that no connection may be made yet;
/// after any failure the transfer has none.
WEXAcode connect(WEXA& transfer, bool& resolving);

/// Finishes the set-up of a connection that had to wait for its addresses.
void once_resolved(WEXA& transfer, dns_entry_ptr addresses);

} // namespace wexa
