// The start of every filter chain, and the SETUP filter, which builds the chain below itself in
// stages: first the socket, then TLS.
#pragma once

#include "dns/cache.h"
#include "net/connection.h"

namespace wexa {

/// Gives the index a chain that will connect to `remote`, unless it has one.
void conn_filters_setup(WEXA& transfer, connection& conn, socket_index index, dns_entry_ptr remote,
                        bool use_tls);

filter_ptr setup_filter_create(connection& conn, socket_index index, dns_entry_ptr remote,
                               bool use_tls);

} // namespace wexa
