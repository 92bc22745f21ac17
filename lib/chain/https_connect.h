// The HTTPS-CONNECT filter, on top of an HTTPS connection that negotiates its HTTP version.
#pragma once

#include "net/connection.h"

namespace wexa {

/// It runs one attempt, a chain of its own, which then becomes the chain below it.
filter_ptr https_connect_create(connection& conn, socket_index index, dns_entry_ptr remote);

} // namespace wexa
