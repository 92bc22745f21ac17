// The end of a connection's life: the protocol's farewell, the filters' shutdown, and the close.
#pragma once

#include "base/poll.h"
#include "engine/attachment.h"

namespace wexa {

/// Owns the connections that have left their pool and are waiting for the peer's last word. It
/// takes no lock, so a connection goes to the closer of the multi handle that let it go.
class conn_closer {
public:
  /// Without a multi handle, nothing drives the shutdowns but close_all().
  explicit conn_closer(multi_handle* multi);
  conn_closer(const conn_closer&) = delete;
  conn_closer& operator=(const conn_closer&) = delete;
  ~conn_closer() { close_all(); }

  /// The transfer that stands in where a connection has none, showing what it does where the
  /// transfer named by adopt_settings() would, if any is.
  WEXA& admin() noexcept;
  /// Takes over the settings that bound a farewell from a transfer that uses the pool, and shows
  /// the farewells where it shows its own lines until it is forgotten.
  void adopt_settings(const WEXA& transfer);
  /// Lets go of a transfer that is about to be freed, or to leave the pool.
  void forget(const WEXA& transfer) noexcept;
  /// Whether the farewells are shown anywhere now.
  bool follows_anyone() const { return trace_source_ != nullptr; }
  /// Shows them where this transfer shows its lines, until it is forgotten.
  void follow(const WEXA& transfer) { trace_source_ = &transfer; }

  /// Starts the end of a connection on behalf of `transfer`, which must have none. A connection
  /// that is `dead` is closed without a word.
  void discard(WEXA& transfer, connection_ptr conn, bool dead) noexcept;
  /// Advances every shutdown.
  void perform() noexcept;
  /// Advances the shutdown of the one connection that owns `socket`, if any does.
  void perform(wexa_socket_t socket) noexcept;
  /// Closes the connection that has waited longest for its peer, if any; false when there is none.
  bool close_first() noexcept;
  /// Waits for the answers to the protocols' farewells as long as their clocks allow, and then
  /// gives every shutdown a last chance.
  void close_all() noexcept;

  bool empty() const { return closing_.empty(); }
  void add_sockets(poll_fds& fds);

private:
  enum class stage { protocol, filters, over };

  /// One step of a farewell, and where it stands after it.
  stage shut_down(WEXA& transfer, connection& conn) noexcept;
  void await_answers() noexcept;
  /// Registers what the connection waits for; false if that fails.
  bool await_peer(connection& conn) noexcept;
  /// One step of a shutdown; the connection is gone when it is over.
  void advance(connection& conn) noexcept;
  void start_timer() noexcept;
  /// Closes and deletes a connection, which need not be in the list.
  void destroy(WEXA& transfer, connection* conn) noexcept;
  pollset sockets_of(connection& conn);

  multi_handle* multi_;
  WEXA admin_;
  const WEXA* trace_source_ = nullptr; ///< Whose trace settings the admin has, if anyone's.
  dlist<connection> closing_;
};

} // namespace wexa
