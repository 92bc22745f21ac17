/*
 * Lets a connection start from a listening socket and carry on with the one accepted from it.
 * conn_tcp_listen_set() must come first: it clears the chain and installs the filter, already
 * marked connected. accepted_set() later swaps the sockets inside that same filter.
 */
#include "net/tcp_accept.h"

#include "net/socket_filter.h"

namespace wexa {
namespace {

constexpr filter_type tcp_accept_type{.topic = trace_topic::tcp_accept};

class tcp_accept_filter final : public socket_filter {
public:
  tcp_accept_filter(connection& conn, socket_index index)
      : socket_filter(tcp_accept_type, conn, index) {}

  void listen_on(WEXA& transfer, scoped_socket listening) {
    // release() leaves the scoped_socket empty, so its destructor closes nothing.
    socket_.reset(listening.release());
    mark_connected(transfer);
    activate();
    trace(transfer, "Wexa_conn_tcp_listen_set(%d)", socket());
  }

  void take_accepted(WEXA& transfer, unique_fd accepted) {
    // The listening socket goes while accepted_ is still false, so it is closed through the
    // connection's callback if there is one. Setting the flag earlier would bypass that callback.
    release_socket(transfer);
    socket_ = std::move(accepted);
    accepted_ = true;
    set_remote_ip(transfer);
    mark_connected(transfer);
    activate();
    trace(transfer, "accepted_set(sock=%d, remote=%s port=%d)", socket(), ends_.remote.ip,
          ends_.remote.port);
  }

  // Nothing is ever opened here: a filter without a socket set on it, or one that was closed,
  // fails.
  WEXAcode connect(WEXA&, bool /*blocking*/, bool& done) override {
    done = connected_;
    return done ? WEXAE_OK : WEXAE_INIT_FAILED;
  }

  void adjust_pollset(WEXA& transfer, pollset& sockets) override {
    // While listening, readable means that a peer is waiting to be accepted.
    if (!socket_ || accepted_)
      return;
    sockets.set(socket(), io_direction::in);
    trace(transfer, "adjust_pollset, listening, POLLIN fd=%d", socket());
  }
};

} // namespace

void conn_tcp_listen_set(WEXA& transfer, connection& conn, socket_index index,
                         scoped_socket listening) {
  conn.filters_destroy(transfer, index);
  auto made = make_owned<tcp_accept_filter>(conn, index);
  tcp_accept_filter& listener = *made;
  conn.filter_push(transfer, std::move(made));
  listener.listen_on(transfer, std::move(listening));
}

WEXAcode accepted_set(WEXA& transfer, connection& conn, socket_index index, unique_fd accepted) {
  filter* const top = conn[index].filters.get();
  // The address of tcp_accept_type identifies the class, and that is what makes the downcast below
  // valid.
  if (!top || &top->type() != &tcp_accept_type)
    return WEXAE_INIT_FAILED;
  static_cast<tcp_accept_filter*>(top)->take_accepted(transfer, std::move(accepted));
  return WEXAE_OK;
}

} // namespace wexa
