// The TCP and UNIX filters: one attempt to connect to one address.
#pragma once

#include "net/connection.h"

namespace wexa {

/// The filter for the connection's transport. It opens its socket when it is first connected, and
/// closes it when that fails.
filter_ptr socket_filter_create(connection& conn, socket_index index, const address_entry& address);

} // namespace wexa
