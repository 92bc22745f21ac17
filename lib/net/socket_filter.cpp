/*
 * Moves bytes over a connected socket and keeps the state that goes with it: the two ends, the
 * times and whether the socket is published in the connection. Derived filters obtain the socket
 * and call mark_connected(); activate() then puts its number into the connection's channel, and
 * release_socket() takes it out again before closing. Errors that only mean "not now" become
 * WEXAE_WOULD_BLOCK, while others are stored in the transfer's state with a message.
 */
#include "net/socket_filter.h"

#include <array>
#include <cerrno>

#include "base/poll.h"

namespace wexa {
namespace {

// The most that shutdown() reads and throws away, in bytes.
constexpr std::size_t drain_size = 1024;

/// The result of a send() or recv() that has just failed.
io_result io_failure(WEXA& transfer, std::string_view direction, WEXAcode code) {
  // errno is saved before anything else can change it. An interrupted call counts as one that
  // would block, so the caller simply tries again.
  const int error = errno;
  if (error == EAGAIN || error == EINTR || error == EINPROGRESS)
    return io_result::failed(WEXAE_WOULD_BLOCK);
  transfer.state.os_error = error;
  return io_result::failed(fail(transfer, code, "%s failure: %s", direction, errno_text(error)));
}

void describe_end(WEXA& transfer, const std::optional<address_entry>& address, endpoint& end,
                  std::string_view asking, std::string_view converting) {
  // Two steps can fail, getting the address and turning it into text. Whether `address` holds a
  // value tells them apart for the message.
  if (const auto printable = address ? addr_to_ip_port(*address) : std::nullopt) {
    end = *printable;
    return;
  }
  const int error = errno;
  fail_message(transfer, "%s failed with errno %d: %s", address ? converting : asking, error,
               errno_text(error));
}

} // namespace

// Clears the times as well, so after a new connect reply_time() does not measure from the old one.
void socket_filter::close(WEXA& transfer) noexcept {
  if (socket_)
    trace(transfer, "cf_socket_close(%d)", socket());
  release_socket(transfer);
  connected_ = active_ = false;
  started_at_ = connected_at_ = first_byte_at_ = {};
}

void socket_filter::destroy(WEXA& transfer) noexcept {
  close(transfer);
  trace(transfer, "destroy");
}

WEXAcode socket_filter::shutdown(WEXA& transfer, bool& done) {
  done = true;
  if (!connected_)
    return WEXAE_OK;
  trace(transfer, "cf_socket_shutdown(%d)", socket());
  if (conn().transport == transport::tcp) {
    // Closing with unread input resets the connection, and the peer may lose what it was sent.
    std::array<char, drain_size> dropped;
    ::recv(socket(), dropped.data(), dropped.size(), MSG_DONTWAIT);
  }
  return WEXAE_OK;
}

// Before the connect has ended, the socket turning writable is what announces the end. Once
// connected but not yet active, input is awaited. After activate() this filter adds nothing.
void socket_filter::adjust_pollset(WEXA& transfer, pollset& sockets) {
  if (!socket_ || active_)
    return;
  if (connected_) {
    sockets.add(socket(), io_direction::in);
    trace(transfer, "adjust_pollset, !active, POLLIN fd=%d", socket());
  } else {
    sockets.set(socket(), io_direction::out);
    trace(transfer, "adjust_pollset, !connected, POLLOUT fd=%d", socket());
  }
}

WEXAcode socket_filter::control_event(WEXA& transfer, filter_event event) {
  if (!connected_ || (event != filter_event::setup && event != filter_event::info_update))
    return WEXAE_OK;
  // Both events publish the ends, but only info_update makes the socket the connection's own. The
  // transfer's info describes the primary socket alone.
  if (event == filter_event::info_update)
    activate();
  if (index() == socket_index::primary)
    transfer.info.ends = ends_;
  return WEXAE_OK;
}

io_result socket_filter::recv(WEXA& transfer, std::span<char> buffer) {
  const ssize_t count = ::recv(socket(), buffer.data(), buffer.size(), 0);
  const io_result result =
      count < 0 ? io_failure(transfer, "Recv", WEXAE_RECV_FAILED) : io_result::moved(count);
  trace(transfer, "recv(len=%zu) -> %d, err=%d", buffer.size(), count, result.code);
  // A count of 0 is the end of the stream, not a byte, so it does not start the clock for
  // reply_time().
  if (count > 0 && !first_byte_at_)
    first_byte_at_ = clock_now();
  return result;
}

io_result socket_filter::send(WEXA& transfer, std::string_view bytes, bool /*end_of_stream*/) {
  // Without MSG_NOSIGNAL, writing to a connection that the peer has closed would raise SIGPIPE,
  // which by default ends the process. With it the call fails with EPIPE.
  const ssize_t count = ::send(socket(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
  const io_result result =
      count < 0 ? io_failure(transfer, "Send", WEXAE_SEND_FAILED) : io_result::moved(count);
  trace(transfer, "send(len=%zu) -> %d, err=%d", bytes.size(), count, result.code);
  return result;
}

filter::liveness socket_filter::is_alive(WEXA& transfer) {
  if (!socket_)
    return {};
  // The poll does not wait. Silence is what an idle connection should show, so no event means
  // alive.
  pollfd entry{socket(), POLLIN | POLLPRI | POLLRDNORM | POLLRDBAND, 0};
  const auto ready = poll({&entry, 1}, 0ms);
  if (!ready) {
    trace(transfer, "is_alive: poll error, assume dead");
    return {};
  }
  if (*ready == 0) {
    trace(transfer, "is_alive: poll timeout, assume alive");
    return {.alive = true};
  }
  if (entry.revents & (POLLERR | POLLHUP | POLLNVAL | POLLPRI)) {
    trace(transfer, "is_alive: err/hup/etc events, assume dead");
    return {};
  }
  trace(transfer, "is_alive: valid events, looks alive");
  // A peer that has closed its side also makes the socket readable, so pending input may turn out
  // to be the end of the stream.
  return {.alive = true, .input_pending = true};
}

std::optional<milliseconds> socket_filter::reply_time(WEXA&) const {
  if (!first_byte_at_)
    return std::nullopt;
  // Counted from the start of the attempt, so the time to connect is included: opened at 0 ms,
  // connected at 30 and first byte at 120 gives 120.
  return clock_diff_ms(first_byte_at_, started_at_);
}

void socket_filter::release_socket(WEXA& transfer) noexcept {
  if (!socket_)
    return;
  // The channel may hold another socket's number by now; it is cleared only when it is this one.
  if (wexa_socket_t& published = conn()[index()].socket; published == socket())
    published = WEXA_NO_SOCKET;
  // release() empties socket_ first, so the descriptor cannot be closed a second time by its
  // owner.
  if (accepted_)
    socket_close_direct(transfer, socket_.release());
  else
    socket_close(transfer, conn(), socket_.release());
}

// Failing to learn the local address leaves a message but does not undo the connection.
void socket_filter::mark_connected(WEXA& transfer) {
  connected_at_ = clock_now();
  set_local_ip(transfer);
  connected_ = true;
}

void socket_filter::activate() {
  channel& own = conn()[index()];
  own.socket = socket();
  own.ends = ends_;
  active_ = true;
}

void socket_filter::set_local_ip(WEXA& transfer) {
  describe_end(transfer, socket_local_address(socket()), ends_.local, "getsockname()",
               "ssloc inet_ntop()");
}

void socket_filter::set_remote_ip(WEXA& transfer) {
  describe_end(transfer, socket_peer_address(socket()), ends_.remote, "getpeername()",
               "ssrem inet_ntop()");
}

} // namespace wexa
