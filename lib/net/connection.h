// One link to a destination, which transfers use one after another. The pool owns it.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "base/dlist.h"
#include "dns/cache.h"
#include "net/filter.h"
#include "net/protocol_handler.h"
#include "transfer/transfer.h"

namespace wexa {

enum class transport { tcp, unix_stream };

/// One of a connection's two sockets, with the filters on top of it.
struct channel {
  filter_ptr filters;
  wexa_socket_t socket = WEXA_NO_SOCKET; ///< Set once connected; the bottom filter owns it.
  ip_quadruple ends;
  time_stamp shutdown_start;
  milliseconds shutdown_limit{0};
};

/// How long a farewell may take, unless the transfer that says it has less time left.
inline constexpr milliseconds shutdown_timeout = 2s;

struct connection : allocated {
  /// Takes from the settings what the connection is bound to for life.
  explicit connection(const settings& set);

  channel& operator[](socket_index index) { return channels[static_cast<std::size_t>(index)]; }
  const channel& operator[](socket_index index) const {
    return channels[static_cast<std::size_t>(index)];
  }

  const wexa::scheme& scheme() const { return handler->scheme; }
  /// Where the socket goes, which connect-to may set apart from the URL.
  const string& target_host() const { return connect_to_host ? *connect_to_host : host; }
  int target_port() const { return connect_to_port.value_or(remote_port); }

  template <class State>
  State* protocol_as() const {
    return static_cast<State*>(protocol.get());
  }

  // Building and ending a chain
  void filter_push(WEXA& transfer, filter_ptr top) noexcept;
  /// Takes one filter out of its chain and destroys it.
  void filter_remove(WEXA& transfer, filter& unwanted) noexcept;
  WEXAcode filters_connect(WEXA& transfer, socket_index index, bool blocking, bool& done);
  /// One step of the orderly farewell, which fails once it has taken too long.
  WEXAcode filters_shutdown(WEXA& transfer, socket_index index, bool& done);
  void filters_close(WEXA& transfer, socket_index index) noexcept;
  void filters_destroy(WEXA& transfer, socket_index index) noexcept;

  // Asking a chain
  bool index_connected(socket_index index) const;
  /// The socket is connected, though a handshake above it may not be done.
  bool index_ip_connected(socket_index index) const;
  bool index_has_tls(socket_index index) const;
  /// The socket, also while a handshake on it goes on.
  wexa_socket_t index_socket(socket_index index) const;
  filter::liveness is_alive(WEXA& transfer) const;
  WEXAcode keep_alive(WEXA& transfer) const;

  // Both chains
  void adjust_pollset(WEXA& transfer, pollset& sockets) const;
  /// Stops at the first failure.
  WEXAcode event(WEXA& transfer, filter_event event) const;
  /// For the events that cannot fail.
  void notify(WEXA& transfer, filter_event event) const noexcept;

  /// I/O on a chain, through its first filter that is connected.
  io_result read(WEXA& transfer, socket_index index, std::span<char> buffer) const;
  io_result write(WEXA& transfer, socket_index index, std::string_view bytes,
                  bool end_of_stream = false) const;

  /// Starts the clock of the farewell on a chain, which the filters' shutdown also keeps to.
  void shutdown_timer_start(socket_index index, time_stamp now = clock_now(),
                            milliseconds limit = shutdown_timeout);
  /// 0 when no shutdown has started, negative when its time is up.
  milliseconds shutdown_remaining_ms(socket_index index, time_stamp now = clock_now()) const;

  // The destination
  const protocol_handler* handler = nullptr;
  string host; ///< The URL's, without the brackets of an IPv6 literal.
  bool ipv6_literal = false;
  int remote_port = -1; ///< The URL's.
  optional_text connect_to_host;
  std::optional<int> connect_to_port;
  optional_text unix_socket_path;
  bool abstract_unix_socket = false;
  wexa::transport transport = transport::tcp;
  dns_entry_ptr addresses;

  // What else decides on reuse
  string user;
  string password;
  optional_text sasl_authzid;
  optional_text bearer_token;
  long gssapi_delegation;
  ip_version ip_resolve;
  interface_choice bind_to;
  int local_port;
  int local_port_range;
  bool connect_only;
  tls_config tls; ///< Set once it is decided that this connection will be made.

  // I/O
  wexa_closesocket_callback close_socket_function;
  void* close_socket_data;
  std::array<channel, 2> channels;
  std::unique_ptr<protocol_state> protocol; ///< After the channels, so that it goes before them.
  optional_text primary_tls_session;        ///< For the secondary chain to resume.
  bool wants_alpn = false;
  int http_version = 0; ///< 10 or 11 once it has answered.

  // The request in hand
  dlist<WEXA> transfers;
  std::optional<socket_index> recv_index; ///< Where its data comes in, if any does.
  std::optional<socket_index> send_index;
  bool close_after_use = true; ///< Until a protocol knows better.
  bool reused = false;
  bool retrying = false; ///< It died when reused, and the request is made again on another.
  bool do_more = false;

  // For the pool
  wexa_off_t id = no_id;
  string destination; ///< The key of its bundle.
  dlist_node<connection> pool_node{*this};
  time_stamp created;
  time_stamp last_used;
  /// When the overall time of the transfer that used it last runs out, if that had a limit: a
  /// farewell said for it later does not outlast that transfer.
  time_stamp user_deadline;
  time_stamp last_upkeep;
  pollset shutdown_pollset;
};

} // namespace wexa
