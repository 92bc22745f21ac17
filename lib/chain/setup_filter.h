// The SETUP filter, which builds the chain below itself in stages: first the socket, then TLS.
#pragma once

#include "net/connection.h"

namespace wexa {

filter_ptr setup_filter_create(connection& conn, socket_index index, dns_entry_ptr remote,
                               bool use_tls);

} // namespace wexa
