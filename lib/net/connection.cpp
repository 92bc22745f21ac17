#include "net/connection.h"

namespace wexa {
namespace {

template <class Predicate>
filter* find_filter(const channel& chain, Predicate matches) {
  filter* current = chain.filters.get();
  while (current && !matches(*current))
    current = current->next();
  return current;
}

filter* first_connected(const channel& chain) {
  return find_filter(chain, [](const filter& each) { return each.connected(); });
}

/// Phase times add up, so each moment is recorded once: a chain that gains TLS connects again.
void record_times(WEXA& transfer, const filter& top, bool socket_is_new) {
  if (const time_stamp connected = top.connect_time(); connected && socket_is_new)
    progress_stamp(transfer, progress_timer::connect, connected);
  if (const time_stamp secured = top.handshake_time())
    progress_stamp(transfer, progress_timer::app_connect, secured);
}

void report_connected(WEXA& transfer, const connection& conn, socket_index index) {
  const endpoint& peer = conn[index].ends.remote;
  if (index == socket_index::secondary)
    info_message(transfer, "Connected 2nd connection to %s port %u", peer.ip, peer.port);
  else
    info_message(transfer, "Connected to %s (%s) port %u", conn.target_host(), peer.ip, peer.port);
  if (conn.scheme().family == WEXAPROTO_HTTP)
    info_message(transfer, "using HTTP/1.x");
}

} // namespace

connection::connection(const settings& set)
    : gssapi_delegation(set.gssapi_delegation), ip_resolve(set.ip_resolve), bind_to(set.bind_to),
      local_port(set.local_port), local_port_range(set.local_port_range),
      connect_only(set.connect_only != connect_mode::off),
      close_socket_function(set.close_socket_function), close_socket_data(set.close_socket_data),
      created(clock_now()), last_used(created), last_upkeep(created) {}

void connection::filter_push(WEXA& transfer, filter_ptr top) noexcept {
  filter_ptr& chain = (*this)[top->index()].filters;
  top->next_ = std::move(chain);
  chain = std::move(top);
  chain->trace(transfer, "added");
}

void connection::filter_remove(WEXA& transfer, filter& unwanted) noexcept {
  filter_ptr* link = &(*this)[unwanted.index()].filters;
  while (*link && link->get() != &unwanted)
    link = &(*link)->next_;
  filter_ptr removed = std::move(*link);
  if (removed)
    *link = std::move(removed->next_);
  filter_chain_destroy(removed, transfer);
}

WEXAcode connection::filters_connect(WEXA& transfer, socket_index index, bool blocking,
                                     bool& done) {
  const channel& chain = (*this)[index];
  done = index_connected(index);
  if (done)
    return WEXAE_OK;
  if (!chain.filters)
    return WEXAE_INIT_FAILED;

  const bool socket_is_new = chain.socket == WEXA_NO_SOCKET;
  const WEXAcode code = chain.filters->connect(transfer, blocking, done);
  if (!code && !done)
    return WEXAE_OK;
  if (index == socket_index::primary)
    record_times(transfer, *chain.filters, socket_is_new);
  if (code)
    return code;

  notify(transfer, filter_event::info_update);
  last_upkeep = clock_now();
  report_connected(transfer, *this, index);
  return WEXAE_OK;
}

WEXAcode connection::filters_shutdown(WEXA& transfer, socket_index index, bool& done) {
  filter* current = find_filter(
      (*this)[index], [](const filter& each) { return each.connected() && !each.shut_down(); });
  done = !current;
  if (done)
    return WEXAE_OK;
  if (!(*this)[index].shutdown_start)
    shutdown_timer_start(index);
  // The clock may have run out before the filters had their turn, as when a protocol's farewell
  // went unanswered: each is still asked once, since saying goodbye takes no wait.
  const bool out_of_time = shutdown_remaining_ms(index) < 0ms;

  for (; current; current = current->next()) {
    if (current->shut_down_)
      continue;
    bool finished = false;
    if (const WEXAcode code = current->shutdown(transfer, finished)) {
      current->trace(transfer, "shut down failed with %d", code);
      return code;
    }
    if (!finished) {
      if (out_of_time)
        return fail(transfer, WEXAE_TIMED_OUT, "SSL shutdown timeout");
      current->trace(transfer, "shut down not done yet");
      return WEXAE_OK;
    }
    current->trace(transfer, "shut down successfully");
    current->shut_down_ = true;
  }
  done = true;
  return WEXAE_OK;
}

void connection::filters_close(WEXA& transfer, socket_index index) noexcept {
  channel& chain = (*this)[index];
  if (chain.filters)
    chain.filters->close(transfer);
  chain.shutdown_start = {};
}

void connection::filters_destroy(WEXA& transfer, socket_index index) noexcept {
  channel& chain = (*this)[index];
  filter_chain_destroy(chain.filters, transfer);
  chain.shutdown_start = {};
}

bool connection::index_connected(socket_index index) const {
  const filter_ptr& top = (*this)[index].filters;
  return top && top->connected();
}

bool connection::index_ip_connected(socket_index index) const {
  return first_connected((*this)[index]) != nullptr;
}

bool connection::index_has_tls(socket_index index) const {
  return find_filter((*this)[index], [](const filter& each) { return each.type().speaks_tls; });
}

wexa_socket_t connection::index_socket(socket_index index) const {
  const channel& chain = (*this)[index];
  return !chain.filters || chain.filters->connected() ? chain.socket : chain.filters->socket();
}

filter::liveness connection::is_alive(WEXA& transfer) const {
  const filter_ptr& top = (*this)[socket_index::primary].filters;
  return top && !close_after_use ? top->is_alive(transfer) : filter::liveness{};
}

WEXAcode connection::keep_alive(WEXA& transfer) const {
  const filter_ptr& top = (*this)[socket_index::primary].filters;
  return top ? top->keep_alive(transfer) : WEXAE_OK;
}

void connection::adjust_pollset(WEXA& transfer, pollset& sockets) const {
  for (const channel& chain : channels)
    if (chain.filters)
      chain.filters->chain_pollset(transfer, sockets);
}

WEXAcode connection::event(WEXA& transfer, filter_event event) const {
  for (const channel& chain : channels)
    if (const WEXAcode code =
            chain.filters ? chain.filters->chain_event(transfer, event) : WEXAE_OK)
      return code;
  return WEXAE_OK;
}

void connection::notify(WEXA& transfer, filter_event event) const noexcept {
  for (const channel& chain : channels)
    for (filter* current = chain.filters.get(); current; current = current->next())
      ignore_out_of_memory([&] { return current->control_event(transfer, event); });
}

io_result connection::read(WEXA& transfer, socket_index index, std::span<char> buffer) const {
  if (filter* const top = first_connected((*this)[index]))
    return top->recv(transfer, buffer);
  return io_result::failed(fail(transfer, WEXAE_INIT_FAILED, "recv: no filter connected"));
}

io_result connection::write(WEXA& transfer, socket_index index, std::string_view bytes,
                            bool end_of_stream) const {
  if (filter* const top = first_connected((*this)[index]))
    return top->send(transfer, bytes, end_of_stream);
  return io_result::failed(fail(transfer, WEXAE_INIT_FAILED, "send: no filter connected"));
}

void connection::shutdown_timer_start(socket_index index, time_stamp now, milliseconds limit) {
  (*this)[index].shutdown_start = now;
  (*this)[index].shutdown_limit = std::max(limit, 1ms);
}

milliseconds connection::shutdown_remaining_ms(socket_index index, time_stamp now) const {
  const time_stamp start = (*this)[index].shutdown_start;
  return start ? time_left((*this)[index].shutdown_limit, start, now) : 0ms;
}

} // namespace wexa
