// The TCP-ACCEPT filter, for a connection that the peer makes: the data of active FTP.
#pragma once

#include "net/socket.h"

namespace wexa {

/// Replaces the index's chain with a filter that owns the listening socket and counts as connected.
void conn_tcp_listen_set(WEXA& transfer, connection& conn, socket_index index,
                         scoped_socket listening);

/// Closes the listening socket, and goes on with the accepted one, which must be non-blocking.
/// Fails unless conn_tcp_listen_set() made the top filter.
WEXAcode accepted_set(WEXA& transfer, connection& conn, socket_index index, unique_fd accepted);

} // namespace wexa
