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

/// The protocol has the peer's last word before the filters say theirs.
conn_closer::stage conn_closer::shut_down(WEXA& transfer, connection& conn) noexcept {
  const attachment attached(transfer, conn);
  bool answered = false;
  if (catch_out_of_memory(WEXAE_OUT_OF_MEMORY, [&] {
        return conn.handler->disconnect_continue(transfer, conn, answered);
      }))
    answered = true;
  if (!answered)
    return stage::protocol;
  return shut_down_filters(transfer, conn) ? stage::over : stage::filters;
}

conn_closer::conn_closer(multi_handle* multi) : multi_(multi) {
  admin_.internal = true;
  admin_.host = multi;
}

void conn_closer::adopt_settings(const WEXA& transfer) {
  const settings& set = transfer.set;
  admin_.set.timeout = set.timeout;
  admin_.set.response_timeout = set.response_timeout;
  admin_.set.no_signal = set.no_signal;
  follow(transfer);
}

void conn_closer::forget(const WEXA& transfer) noexcept {
  if (trace_source_ == &transfer)
    trace_source_ = nullptr;
}

WEXA& conn_closer::admin() noexcept {
  // So that the farewells show where the transfer's own commands do, as its settings are now: the
  // program may have changed them since, and freed what they pointed to. A debug callback is
  // given the admin, and may ask it for the program's own pointer.
  settings& own = admin_.set;
  if (!trace_source_) {
    own.verbose = false;
    own.error_stream = stderr;
    own.debug_function = nullptr;
    own.debug_data = own.private_data = nullptr;
    return admin_;
  }
  const settings& shown = trace_source_->set;
  own.verbose = shown.verbose;
  own.error_stream = shown.error_stream;
  own.debug_function = shown.debug_function;
  own.debug_data = shown.debug_data;
  own.private_data = shown.private_data;
  return admin_;
}

void conn_closer::discard(WEXA& transfer, connection_ptr conn, bool dead) noexcept {
  admin();
  // What the program has said on a connect-only connection is unknown, so no farewell would fit.
  const bool abrupt = dead || conn->connect_only;
  disconnect_protocol(transfer, *conn, abrupt);
  if (abrupt || shut_down(admin_, *conn) == stage::over || !await_peer(*conn))
    return destroy(transfer, conn.release());

  const std::size_t limit = multi_ ? multi_->limits.total : 0;
  if (limit != 0 && closing_.size() >= limit)
    destroy(admin_, closing_.head());
  closing_.append(conn.release()->pool_node);
  start_timer();
}

void conn_closer::perform() noexcept {
  admin();
  for (connection& conn : closing_)
    advance(conn);
  start_timer();
}

void conn_closer::perform(wexa_socket_t socket) noexcept {
  admin();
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
  if (shut_down(admin_, conn) == stage::over || !await_peer(conn))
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
    const sigpipe_guard guard(admin());
    await_answers();
    for (connection& conn : closing_) {
      shut_down(admin_, conn);
      destroy(admin_, &conn);
    }
  }
  timer_clear(admin_);
}

/// The one wait of the closer, for the owner's end: nothing else is left for it to hold up. A
/// filter's farewell needs no answer, and its peer may never give one.
void conn_closer::await_answers() noexcept {
  ignore_out_of_memory([&] {
    poll_fds awaited;
    for (;;) {
      awaited.clear();
      std::optional<milliseconds> earliest;
      for (connection& conn : closing_) {
        const stage reached = shut_down(admin_, conn);
        if (reached == stage::over) {
          destroy(admin_, &conn);
        } else if (reached == stage::protocol) {
          awaited.add_pollset(sockets_of(conn));
          const auto left = conn.shutdown_remaining_ms(socket_index::primary);
          earliest = std::min(earliest.value_or(left), left);
        }
      }
      if (!earliest || !poll(awaited.entries(), std::max(*earliest, 1ms)))
        return;
    }
  });
}

void conn_closer::add_sockets(poll_fds& fds) {
  admin();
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

/// A farewell may have less time than those before it, so every connection is asked.
void conn_closer::start_timer() noexcept {
  std::optional<milliseconds> earliest;
  const time_stamp now = clock_now();
  for (const connection& conn : closing_)
    for (const socket_index index : both_indexes)
      if (const auto left = conn.shutdown_remaining_ms(index, now); left != 0ms)
        earliest = std::min(earliest.value_or(left), left);
  if (earliest)
    timer_start(admin_, std::max(*earliest, 1ms), timer_id::run_now);
  else
    timer_clear(admin_);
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
  conn.handler->disconnect_getsock(admin_, conn, sockets);
  conn.adjust_pollset(admin_, sockets);
  return sockets;
}

} // namespace wexa
