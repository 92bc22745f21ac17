// The start of every filter chain: a filter that builds the rest while it connects.
#pragma once

#include "dns/cache.h"
#include "net/connection.h"

namespace wexa {

/// Gives the index a chain that will connect to `remote`, unless it has one.
void conn_filters_setup(WEXA& transfer, connection& conn, socket_index index, dns_entry_ptr remote,
                        bool use_tls);

} // namespace wexa
