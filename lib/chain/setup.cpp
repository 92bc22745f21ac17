/*
 * Gives a socket index its first filter: HTTPS-CONNECT when the connection wants ALPN, otherwise
 * SETUP. An index that has filters already is left alone.
 */
#include "chain/setup.h"

#include "chain/https_connect.h"
#include "chain/setup_filter.h"

namespace wexa {

void conn_filters_setup(WEXA& transfer, connection& conn, socket_index index, dns_entry_ptr remote,
                        bool use_tls) {
  if (conn[index].filters)
    return;
  if (conn.wants_alpn)
    conn.filter_push(transfer, https_connect_create(conn, index, std::move(remote)));
  else
    conn.filter_push(transfer, setup_filter_create(conn, index, std::move(remote), use_tls));
}

} // namespace wexa
