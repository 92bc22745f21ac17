#include "engine/conn_closer.h"

#include "dns/resolve.h"
#include "engine/multi_handle.h"
#include "engine/sigpipe.h"

namespace wexa {
namespace {

constexpr std::array both_indexes{socket_index::primary, socket_index::secondary};

void disconnect_protocol(WEXA& transfer, connection& conn, bool dead) noexcept {
  const attachment attached(transfer, conn);
  if (transfer.internal) {
    // Its time-outs count from here, since it never starts a request.
    const time_stamp now = progress_stamp(transfer, progress_timer::operation_start);
    progress_stamp(transfer, progress_timer::request_start, now);
  }
  conn.addresses.reset();
  ignore_out_of_memory([&] { conn.handler->disconnect(transfer, conn, dead); });
  resolver_kill(transfer);
}

/// One step of both chains' shutdown. Tells whether it is over, which it also is after a failure.
bool shut_down_filters(WEXA& transfer, connection& conn) noexcept {
  const attachment attached(transfer, conn);
  bool failed = false;
  bool all_done = true;
  for (const socket_index index : both_indexes) {
    bool done = !conn.index_connected(index);
    if (!done && catch_out_of_memory(WEXAE_OUT_OF_MEMORY,
                                     [&] { return conn.filters_shutdown(transfer, index, done); }))
      failed = true;
    all_done = all_done && done;
  }
  return failed || all_done;
}

} // namespace

conn_closer::conn_closer(multi_handle* multi) : multi_(multi) {
  admin_.internal = true;
  admin_.host = multi;
}

void conn_closer::adopt_settings(const settings& set) {
  admin_.set.timeout = set.timeout;
  admin_.set.response_timeout = set.response_timeout;
  admin_.set.no_signal = set.no_signal;
}

void conn_closer::discard(WEXA& transfer, connection_ptr conn, bool dead) noexcept {
  // What the program has said on a connect-only connection is unknown, so no farewell would fit.
  const bool abrupt = dead || conn->connect_only;
  disconnect_protocol(transfer, *conn, abrupt);
  if (abrupt || shut_down_filters(transfer, *conn) || !await_peer(*conn))
    return destroy(transfer, conn.release());

  const std::size_t limit = multi_ ? multi_->limits.total : 0;
  if (limit != 0 && closing_.size() >= limit)
    destroy(admin_, closing_.head());
  closing_.append(conn.release()->pool_node);
  start_timer();
}

void conn_closer::perform() noexcept {
  for (connection& conn : closing_)
    advance(conn);
  start_timer();
}

void conn_closer::perform(wexa_socket_t socket) noexcept {
  const auto owns = [socket](const connection& conn) {
    return std::ranges::any_of(
        both_indexes, [&](socket_index index) { return conn.index_socket(index) == socket; });
  };
  for (connection& conn : closing_)
    if (owns(conn)) {
      advance(conn);
      break;
    }
  start_timer();
}

void conn_closer::advance(connection& conn) noexcept {
  if (shut_down_filters(admin_, conn) || !await_peer(conn))
    destroy(admin_, &conn);
}

bool conn_closer::close_first() noexcept {
  if (empty())
    return false;
  destroy(admin_, closing_.head());
  start_timer();
  return true;
}

void conn_closer::close_all() noexcept {
  if (!empty()) {
    const sigpipe_guard guard(admin_);
    for (connection& conn : closing_) {
      shut_down_filters(admin_, conn);
      destroy(admin_, &conn);
    }
  }
  timer_clear(admin_);
}

void conn_closer::add_sockets(poll_fds& fds) {
  for (connection& conn : closing_)
    fds.add_pollset(sockets_of(conn));
}

bool conn_closer::await_peer(connection& conn) noexcept {
  if (!multi_ || !multi_->sockets.callback)
    return true;
  return catch_out_of_memory(false, [&] {
    return multi_->register_sockets(admin_, conn.shutdown_pollset, sockets_of(conn)) == WEXAME_OK;
  });
}

/// The connections are listed in the order in which their time runs out.
void conn_closer::start_timer() noexcept {
  if (empty()) {
    timer_clear(admin_);
    return;
  }
  std::optional<milliseconds> earliest;
  for (const socket_index index : both_indexes)
    if (const auto left = closing_.head()->shutdown_remaining_ms(index); left != 0ms)
      earliest = std::min(earliest.value_or(left), left);
  if (earliest)
    timer_start(admin_, std::max(*earliest, 1ms), timer_id::run_now);
}

void conn_closer::destroy(WEXA& transfer, connection* conn) noexcept {
  const connection_ptr owned(conn);
  if (multi_)
    static_cast<void>(multi_->register_sockets(admin_, conn->shutdown_pollset, {}));
  const attachment attached(transfer, *conn);
  conn->filters_close(transfer, socket_index::secondary);
  conn->filters_close(transfer, socket_index::primary);
  for (const socket_index index : both_indexes)
    conn->filters_destroy(transfer, index);
}

pollset conn_closer::sockets_of(connection& conn) {
  const attachment attached(admin_, conn);
  pollset sockets;
  conn.adjust_pollset(admin_, sockets);
  return sockets;
}

} // namespace wexa
