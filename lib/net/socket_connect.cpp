/*
 * Makes one attempt to connect one socket, without blocking, over as many calls of connect() as it
 * takes. The first call opens the socket, sets its options, lets the program's callbacks at it,
 * binds it and starts the system's connect; later calls ask how that went. Three facts steer each
 * call: whether there is a socket, whether in_progress_ is set and whether connected_ is set. A
 * failure at any step releases the socket and leaves the system's error, where there is one, in
 * the transfer's state.
 */
#include "net/socket_connect.h"

#include <cerrno>

#include <netinet/tcp.h>

#include "base/poll.h"
#include "net/interface.h"
#include "net/socket_filter.h"
#include "wexax/number.h"

namespace wexa {
namespace {

constexpr filter_type tcp_type{.topic = trace_topic::tcp};
constexpr filter_type unix_type{.topic = trace_topic::unix_socket};

// How long to wait before trying again when a Unix-domain listener has no room.
constexpr milliseconds busy_listener_pause = 10ms;

// On failure errno is still that of setsockopt(), which the callers put in their messages.
bool set_option(wexa_socket_t socket, int level, int option, int value) {
  return setsockopt(socket, level, option, &value, sizeof value) == 0;
}

/// None of these is worth failing the connection for.
void set_tcp_options(WEXA& transfer, wexa_socket_t socket) {
  const settings& set = transfer.set;
  if (set.tcp_nodelay && !set_option(socket, IPPROTO_TCP, TCP_NODELAY, 1))
    info_message(transfer, "Could not set TCP_NODELAY: %s", errno_text(errno));

  const auto try_set = [&](std::string_view name, int level, int option, int value) {
    const bool was_set = set_option(socket, level, option, value);
    if (!was_set)
      info_message(transfer, "Failed to set %s on fd %d: errno %d", name, socket, errno);
    return was_set;
  };
  // The two timings mean nothing without keepalive itself, so they are tried only once that is on.
  // saturate() holds a count too large for an int at the int's limit instead of letting it wrap.
  if (set.tcp_keepalive && try_set("SO_KEEPALIVE", SOL_SOCKET, SO_KEEPALIVE, 1)) {
    try_set("TCP_KEEPIDLE", IPPROTO_TCP, TCP_KEEPIDLE, saturate<int>(set.tcp_keepidle.count()));
    try_set("TCP_KEEPINTVL", IPPROTO_TCP, TCP_KEEPINTVL, saturate<int>(set.tcp_keepintvl.count()));
  }
}

/// How a connect that was in progress has ended; 0 for success.
int connect_error(wexa_socket_t socket) {
  int error = 0;
  socklen_t length = sizeof error;
  // Reading SO_ERROR also clears it, so the answer has to be kept from this one call. EISCONN says
  // that the socket is connected already, which counts as success.
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
    return errno;
  return error == EISCONN ? 0 : error;
}

class connecting_filter final : public socket_filter {
public:
  connecting_filter(connection& conn, socket_index index, const address_entry& address)
      : socket_filter(conn.transport == transport::tcp ? tcp_type : unix_type, conn, index),
        address_(address) {}

  WEXAcode connect(WEXA& transfer, bool blocking, bool& done) override;

  // After EAGAIN the socket is open but not connecting, and its events would tell nothing about
  // the listener. It is left out of the poll set then, and the timer set in start_connect() brings
  // the next try.
  void adjust_pollset(WEXA& transfer, pollset& sockets) override {
    if (connected_ || in_progress_)
      socket_filter::adjust_pollset(transfer, sockets);
  }

private:
  WEXAcode open(WEXA& transfer);
  WEXAcode prepare_socket(WEXA& transfer);
  WEXAcode start_connect(WEXA& transfer);
  WEXAcode check_connect(WEXA& transfer);
  WEXAcode succeed(WEXA& transfer);

  address_entry address_;
  bool in_progress_ = false; ///< The system has taken the connect() call.
};

WEXAcode connecting_filter::connect(WEXA& transfer, bool blocking, bool& done) {
  done = connected_;
  if (done)
    return WEXAE_OK;
  // The caller has to drive this by polling; a blocking connect is refused before any socket is
  // opened.
  if (blocking)
    return WEXAE_UNSUPPORTED_PROTOCOL;

  // A socket left from an earlier call is used again, be it still connecting or waiting for a busy
  // listener.
  WEXAcode code = socket_ ? WEXAE_OK : open(transfer);
  // open() may already have ended in connected_, when the socket-option callback reported a socket
  // that it had connected itself. Calling connect() again would then be wrong.
  if (!code && !connected_)
    code = in_progress_ ? check_connect(transfer) : start_connect(transfer);
  if (code)
    release_socket(transfer);
  done = connected_;
  return code;
}

WEXAcode connecting_filter::open(WEXA& transfer) {
  started_at_ = clock_now();
  in_progress_ = false;
  // The program's callbacks get a blocking socket, which they may connect themselves.
  const bool program_sees_it = transfer.set.open_socket_function || transfer.set.sockopt_function;
  // Ownership moves from the scoped_socket to socket_, so from here on release_socket() is what
  // closes it.
  socket_.reset(
      socket_create(transfer, conn(), address_, program_sees_it ? 0 : SOCK_NONBLOCK).release());

  WEXAcode code = WEXAE_CONNECT_FAILED;
  if (socket_)
    code = prepare_socket(transfer);
  else
    transfer.state.os_error = errno;
  // Only now, after the callbacks have run, does the socket become non-blocking. Without this the
  // connect() in start_connect() would hold up the whole thread.
  if (!code && program_sees_it && !wexax_fd_set_nonblocking(socket(), true)) {
    transfer.state.os_error = errno;
    code = WEXAE_UNSUPPORTED_PROTOCOL;
  }
  // prepare_socket() may have marked the filter connected before the switch to non-blocking
  // failed, so connected_ is taken back along with the socket.
  if (code) {
    release_socket(transfer);
    connected_ = false;
  }
  trace(transfer, "cf_socket_open() -> %d, fd=%d", code, socket());
  return code;
}

// The order matters: the program's callback comes after the options set here, so it can override
// them, and before the bind, so what it sets can still affect the binding.
WEXAcode connecting_filter::prepare_socket(WEXA& transfer) {
  const auto remote = addr_to_ip_port(address_);
  if (!remote) {
    const int error = transfer.state.os_error = errno;
    return fail(transfer, WEXAE_INIT_FAILED, "sa_addr inet_ntop() failed with errno %d: %s", error,
                errno_text(error));
  }
  ends_.remote = *remote;
  info_message(transfer, "  Trying %s:%d...", remote->ip, remote->port);

  const bool is_tcp = address_.family() == AF_INET;
  if (is_tcp)
    set_tcp_options(transfer, socket());
  // Two verdicts let the attempt go on: OK, and CONNECTED, which skips the system's connect. Any
  // other value aborts the transfer.
  const int verdict = call_sockopt_function(transfer, socket(), WEXASOCKET_CONNECT);
  if (verdict != WEXA_SOCKOPT_OK && verdict != WEXA_SOCKOPT_CONNECTED)
    return WEXAE_ABORTED;
  if (const WEXAcode code = is_tcp ? bind_local(transfer, socket()) : WEXAE_OK)
    return code;
  if (verdict == WEXA_SOCKOPT_CONNECTED)
    mark_connected(transfer);
  return WEXAE_OK;
}

WEXAcode connecting_filter::start_connect(WEXA& transfer) {
  // errno is saved at once, because the tracing below makes system calls that can change it.
  const int error = ::connect(socket(), address_.get(), address_.length) == 0 ? 0 : errno;
  if (tracing(transfer, type().topic)) {
    set_local_ip(transfer);
    trace(transfer, "local address %s port %d...", ends_.local.ip, ends_.local.port);
  }
  switch (error) {
  case 0:
    return succeed(transfer);
  case EINPROGRESS:
    in_progress_ = true;
    return WEXAE_OK;
  case EAGAIN: // A Unix-domain listener's queue is full, and no event tells when it has room.
    // in_progress_ stays false, so the next connect() comes back to start_connect() with the same
    // socket, 10 ms later.
    timer_start(transfer, busy_listener_pause, timer_id::run_now);
    return WEXAE_OK;
  default:
    info_message(transfer, "Immediate connect fail for %s: %s", ends_.remote.ip, errno_text(error));
    transfer.state.os_error = error;
    return WEXAE_CONNECT_FAILED;
  }
}

WEXAcode connecting_filter::check_connect(WEXA& transfer) {
  // With a timeout of 0 ms this only looks and does not wait. No event means that the connect is
  // still pending, which is no error. If the poll itself fails, the code goes on to ask the socket
  // for a reason.
  const auto ready = poll_check_sockets(WEXA_NO_SOCKET, WEXA_NO_SOCKET, socket(), 0ms);
  if (ready && !ready->any()) {
    trace(transfer, "not connected yet");
    return WEXAE_OK;
  }
  const int error = connect_error(socket());
  // No error on the socket is not enough: the poll must also have worked and shown no error event.
  // A failed poll with SO_ERROR at 0 therefore still ends in WEXAE_CONNECT_FAILED.
  if (error == 0)
    return ready && !ready->error ? succeed(transfer) : WEXAE_CONNECT_FAILED;

  set_local_ip(transfer);
  transfer.state.os_error = error;
  info_message(transfer, "connect to %s port %u from %s port %d failed: %s", ends_.remote.ip,
               ends_.remote.port, ends_.local.ip, ends_.local.port, errno_text(error));
  return WEXAE_CONNECT_FAILED;
}

WEXAcode connecting_filter::succeed(WEXA& transfer) {
  mark_connected(transfer);
  trace(transfer, "connected");
  return WEXAE_OK;
}

} // namespace

// The filter keeps its own copy of the address, so a change made by the open-socket callback stays
// within this attempt.
filter_ptr socket_filter_create(connection& conn, socket_index index,
                                const address_entry& address) {
  return make_owned<connecting_filter>(conn, index, address);
}

} // namespace wexa
