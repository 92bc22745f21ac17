// The SSL filter. It owns the order of the steps and all waiting; the backend's link does the rest.
#include <cerrno>

#include "base/poll.h"
#include "vtls/backend.h"

namespace wexa {
namespace {

constexpr filter_type ssl_type{.topic = trace_topic::ssl, .speaks_tls = true};
constexpr int max_shutdown_passes = 10;

WEXAcode tls_version_check(WEXA& transfer, const tls_config& config) {
  if (config.max_version == WEXA_SSLVERSION_MAX_NONE ||
      config.max_version == WEXA_SSLVERSION_MAX_DEFAULT ||
      config.max_version >> WEXA_SSLVERSION_MAX_SHIFT >= config.min_version)
    return WEXAE_OK;
  return fail(transfer, WEXAE_TLS_CONNECT_FAILED,
              "WEXA_SSLVERSION_MAX incompatible with WEXA_SSLVERSION");
}

WEXAcode fail_connect_timeout(WEXA& transfer) {
  return fail(transfer, WEXAE_TIMED_OUT, "SSL connection timeout");
}

WEXAcode fail_wait(WEXA& transfer, WEXAcode code) {
  return fail(transfer, code, "select/poll on SSL socket, errno: %d", errno);
}

class ssl_filter final : public filter {
public:
  ssl_filter(connection& conn, socket_index index) : filter(ssl_type, conn, index) {}

  WEXAcode connect(WEXA& transfer, bool blocking, bool& done) override;
  void close(WEXA& transfer) noexcept override;
  WEXAcode shutdown(WEXA& transfer, bool& done) override;
  void adjust_pollset(WEXA& transfer, pollset& sockets) override;
  io_result recv(WEXA& transfer, std::span<char> buffer) override;
  io_result send(WEXA& transfer, std::string_view bytes, bool end_of_stream) override;
  liveness is_alive(WEXA& transfer) override;
  time_stamp handshake_time() const override { return connected_ ? handshake_done_ : time_stamp{}; }

  WEXAcode shutdown_blocking(WEXA& transfer, bool notify_first);
  void* native_handle(WEXAinfo info) const { return link_ ? link_->native_handle(info) : nullptr; }

private:
  WEXAcode advance(WEXA& transfer, bool blocking);
  WEXAcode set_up(WEXA& transfer);
  WEXAcode handshake(WEXA& transfer, bool blocking, bool& done);
  WEXAcode accept_peer(WEXA& transfer);
  bool wait_for_link(milliseconds time) const;
  WEXAcode exchange_close_notify(WEXA& transfer, bool send_close_notify, milliseconds reserve);

  tls_peer peer_{""};
  std::unique_ptr<tls_link> link_; ///< Null until it has been set up.
  time_stamp handshake_done_;
};

WEXAcode ssl_filter::connect(WEXA& transfer, bool blocking, bool& done) {
  done = connected_;
  if (done)
    return WEXAE_OK;
  if (!next_)
    return WEXAE_INIT_FAILED;
  if (!next_->connected()) {
    if (const auto code = next_->connect(transfer, blocking, done); code || !done)
      return code;
  }
  trace(transfer, "cf_connect()");
  const auto code = advance(transfer, blocking);
  done = connected_;
  trace(transfer, "cf_connect() -> %d, done=%d", code, done);
  return code;
}

WEXAcode ssl_filter::advance(WEXA& transfer, bool blocking) {
  if (!link_) {
    if (const auto code = set_up(transfer))
      return code;
  }
  bool done = false;
  if (const auto code = handshake(transfer, blocking, done); code || !done)
    return code;
  return accept_peer(transfer);
}

WEXAcode ssl_filter::set_up(WEXA& transfer) {
  if (conn().host.empty())
    return WEXAE_INIT_FAILED;
  if (const auto code = tls_version_check(transfer, conn().tls))
    return code;
  if (connect_remaining_ms(transfer) < 0ms)
    return fail_connect_timeout(transfer);

  peer_ = tls_peer(conn().host);
  auto link = current_backend().make_link(*this, peer_);
  if (const auto code = link->set_up(transfer))
    return code;
  link_ = std::move(link);
  return WEXAE_OK;
}

WEXAcode ssl_filter::handshake(WEXA& transfer, bool blocking, bool& done) {
  for (;;) {
    const auto remaining = connect_remaining_ms(transfer);
    if (remaining < 0ms)
      return fail_connect_timeout(transfer);
    if (blocking && !wait_for_link(remaining))
      return fail_wait(transfer, WEXAE_TLS_CONNECT_FAILED);
    if (const auto code = link_->handshake(transfer, done); code || done || !blocking)
      return code;
  }
}

WEXAcode ssl_filter::accept_peer(WEXA& transfer) {
  const peer_checks checks(conn().tls);
  if (const auto code = link_->check_peer(transfer))
    return code;
  peer_.passed = checks;
  link_->accepted(transfer);
  handshake_done_ = clock_now();
  connected_ = true;
  return WEXAE_OK;
}

/// Running out of time is no failure here: the caller looks at the clock.
bool ssl_filter::wait_for_link(milliseconds time) const {
  pollset sockets;
  sockets.set(socket(), link_->io_need());
  return sockets.empty() || poll(sockets, time);
}

void ssl_filter::close(WEXA& transfer) noexcept {
  link_.reset();
  connected_ = false;
  if (next_)
    next_->close(transfer);
}

WEXAcode ssl_filter::shutdown(WEXA& transfer, bool& done) {
  if (connected_ && !shut_down_) {
    shut_down_ = link_->shutdown(transfer, true);
    trace(transfer, "cf_shutdown -> %d, done=%d", WEXAE_OK, shut_down_);
  }
  done = shut_down_ || !connected_;
  return WEXAE_OK;
}

WEXAcode ssl_filter::shutdown_blocking(WEXA& transfer, bool notify_first) {
  if (!connected_ || shut_down_)
    return WEXAE_OK;
  // Each end must answer the other's notice, and a peer may wait for ours before it goes on in the
  // clear. A peer that is to go first has half the time to do so, and one exchange takes its
  // notice; the next answers it, or sends ours first to a peer that waits for it after all.
  if (!notify_first) {
    if (const auto code =
            exchange_close_notify(transfer, false, conn().shutdown_remaining_ms(index()) / 2))
      return code;
    shut_down_ = false;
  }
  return exchange_close_notify(transfer, true, 0ms);
}

/// Stops with success, and `shut_down_` false, once no more than a positive `reserve` of the time
/// is left. Exactly `reserve` left counts as none: a wait of 0 ms would only spin through the
/// passes.
WEXAcode ssl_filter::exchange_close_notify(WEXA& transfer, bool send_close_notify,
                                           milliseconds reserve) {
  for (int pass = 0;; ++pass) {
    const auto remaining = conn().shutdown_remaining_ms(index()) - reserve;
    if (remaining <= 0ms)
      return reserve > 0ms ? WEXAE_OK : fail(transfer, WEXAE_TIMED_OUT, "SSL shutdown timeout");
    if (pass == max_shutdown_passes)
      return WEXAE_TLS_SHUTDOWN_FAILED;
    shut_down_ = link_->shutdown(transfer, send_close_notify);
    if (shut_down_)
      return WEXAE_OK;
    if (!wait_for_link(remaining))
      return fail_wait(transfer, WEXAE_RECV_FAILED);
  }
}

void ssl_filter::adjust_pollset(WEXA& transfer, pollset& sockets) {
  const auto need = link_ ? link_->io_need() : io_direction::none;
  if (need == io_direction::none)
    return;
  if (const auto fd = socket(); fd != WEXA_NO_SOCKET) {
    sockets.set(fd, need);
    trace(transfer, "adjust_pollset, %s fd=%d", wants_out(need) ? "POLLOUT" : "POLLIN", fd);
  }
}

io_result ssl_filter::recv(WEXA& transfer, std::span<char> buffer) {
  if (!connected_)
    return io_result::failed(WEXAE_RECV_FAILED);
  const auto result = link_->recv(transfer, buffer);
  trace(transfer, "cf_recv(len=%zu) -> %zd, %d", buffer.size(), result.signed_count(), result.code);
  return result;
}

io_result ssl_filter::send(WEXA& transfer, std::string_view bytes, bool) {
  return connected_ ? link_->send(transfer, bytes) : io_result::failed(WEXAE_SEND_FAILED);
}

filter::liveness ssl_filter::is_alive(WEXA& transfer) {
  if (!connected_)
    return filter::is_alive(transfer);
  // A check that was switched on after the handshake has not been made, whatever the connection's
  // settings now claim, so nobody else may have this connection.
  if (!peer_.satisfies(conn().tls))
    return {};
  auto answer = filter::is_alive(transfer);
  answer.input_pending = answer.input_pending || link_->data_pending();
  return answer;
}

ssl_filter* tls_filter_find(const WEXA& transfer, socket_index index) {
  filter* layer = transfer.conn ? (*transfer.conn)[index].filters.get() : nullptr;
  while (layer && &layer->type() != &ssl_type)
    layer = layer->next();
  return static_cast<ssl_filter*>(layer);
}

} // namespace

filter_ptr tls_filter_create(connection& conn, socket_index index) {
  return make_owned<ssl_filter>(conn, index);
}

WEXAcode tls_filter_shutdown_remove(WEXA& transfer, socket_index index, bool notify_first) {
  ssl_filter* found = tls_filter_find(transfer, index);
  if (!found)
    return WEXAE_OK;
  connection& conn = found->conn();
  found->trace(transfer, "shutdown and remove SSL, start");
  conn.shutdown_timer_start(index);
  const auto code = found->shutdown_blocking(transfer, notify_first);
  conn[index].shutdown_start = {};
  found->trace(transfer, "shutdown and remove SSL, done -> %d", code);
  conn.filter_remove(transfer, *found);
  return code;
}

void* tls_internals_get(WEXA& transfer, socket_index index, WEXAinfo info) {
  const ssl_filter* found = tls_filter_find(transfer, index);
  return found ? found->native_handle(info) : nullptr;
}

} // namespace wexa
