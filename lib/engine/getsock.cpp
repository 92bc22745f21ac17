/*
 * Works out which sockets a transfer waits on, and in which directions, from its current state.
 * The resolver answers while a name is being resolved; later the connection's protocol handler
 * does, and the connection then adjusts the set.
 */
#include "engine/getsock.h"

#include "dns/resolve.h"
#include "exchange/exchange.h"

namespace wexa {
namespace {

/// Adds what the protocol waits for, and tells whether the state waits on the connection at all.
bool protocol_getsock(WEXA& transfer, const connection& conn, pollset& sockets) {
  switch (transfer.multi.state) {
  case multi_state::connect_wait:
    sockets.add(conn.index_socket(socket_index::primary), io_direction::in);
    return true;
  case multi_state::protocol_connect:
  case multi_state::protocol_connect_wait:
    conn.handler->connect_phase_getsock(transfer, sockets);
    return true;
  case multi_state::do_start:
  case multi_state::do_wait:
    conn.handler->do_phase_getsock(transfer, sockets);
    return true;
  case multi_state::do_more:
    conn.handler->domore_getsock(transfer, sockets);
    return true;
  case multi_state::do_done:
  case multi_state::transfer:
    // A handler that returns false has no waits of its own here, so the general ones apply.
    if (!conn.handler->perform_getsock(transfer, sockets))
      xfer_getsock(transfer, sockets);
    return true;
  default:
    // False also spares these states the adjustment and the stall warning in multi_getsock().
    return false;
  }
}

} // namespace

pollset multi_getsock(WEXA& transfer) {
  pollset sockets;
  const connection* conn = transfer.conn;
  if (!conn)
    return sockets;
  if (transfer.multi.state == multi_state::resolve_wait) {
    resolver_getsock(transfer, sockets);
  } else if (protocol_getsock(transfer, *conn, sockets)) {
    conn->adjust_pollset(transfer, sockets);
    // An empty set is expected while a direction is paused or the connection is not yet up;
    // otherwise no socket could wake the transfer.
    if (sockets.empty() && !transfer.req.recv_paused && !transfer.req.send_paused &&
        conn->index_ip_connected(socket_index::primary))
      info_message(transfer, "WARNING: no socket in pollset, transfer may stall!");
  }
  return sockets;
}

} // namespace wexa
