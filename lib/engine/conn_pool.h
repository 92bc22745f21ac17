// The open connections of a multi handle or a share handle, busy and idle, by destination.
//
// A share's pool may be used by several threads. So every call takes the share's lock once, looks
// inside idle connections only, and ends connections after the lock is released.
#pragma once

#include "base/hash_table.h"
#include "engine/conn_closer.h"
#include "wexax/function_ref.h"

namespace wexa {

/// A limit of 0 is none.
struct connection_limits {
  std::size_t per_host = 0;
  std::size_t total = 0;
  std::size_t cached = 0; ///< Idle connections are closed while there are more than this in all.
};

/// The transfer that each call is given must be one whose pool this is; see pool_of().
class conn_pool : public allocated {
public:
  conn_pool(multi_handle* multi, std::size_t slot_count) : closer_(multi), bundles_(slot_count) {}
  ~conn_pool() { close_all(); }

  /// Numbers a transfer that joins a multi handle.
  void xfer_init(WEXA& transfer);
  /// For a transfer that leaves the pool's share: nothing more of its may be used.
  void forget(WEXA& transfer) noexcept;

  /// Attaches the transfer to the first idle connection that `matches` and is alive, if any.
  bool reuse(WEXA& transfer, std::string_view destination,
             function_ref<bool(const connection&)> matches);
  /// Takes a new connection and attaches the transfer to it, closing idle ones to stay within the
  /// limits. Gives WEXAE_CONNECTION_LIMIT when that does not make room.
  WEXAcode add(WEXA& transfer, connection_ptr conn, const connection_limits& limits);
  /// Attaches the transfer to the connect-only connection that it last left open, if that is still
  /// there.
  bool reclaim(WEXA& transfer);

  // The three ways for a transfer to part with its connection.
  /// After a request, for the next one.
  void conn_now_idle(WEXA& transfer, std::size_t cache_size) noexcept;
  /// After reclaim().
  void put_back(WEXA& transfer) noexcept;
  void disconnect(WEXA& transfer, bool dead) noexcept;

  /// Closes the idle connections that are too old or dead, at most once a second.
  void prune_dead(WEXA& transfer) noexcept;
  void upkeep(WEXA& transfer);
  /// Closes the connection that has been idle longest, if there is one, without a farewell: its
  /// descriptors are wanted now. Connect-only connections are the program's, and stay.
  bool close_oldest_idle(WEXA& transfer) noexcept;
  /// Closes the connection that the transfer last left open, if nobody else could use it.
  void close_connect_only(WEXA& transfer) noexcept;
  /// Only when no transfer uses the pool any more.
  void close_all() noexcept;
  /// Ends every idle connection but the program's connect-only ones, and waits for the farewells
  /// that the multi handle of `shown_by` holds as close_all() would, showing them where the
  /// transfer shows its own lines. The transfer must be in a multi handle: a share's pool has a
  /// closer that other threads reach.
  void end_idle(WEXA& shown_by) noexcept;

  /// The primary socket of the connection that the transfer last left open.
  wexa_socket_t last_socket(WEXA& transfer);

  conn_closer& closer() { return closer_; }

private:
  using conn_bundle = dlist<connection>;
  enum class limit_reached { none, per_host, total };

  limit_reached check_limits(std::string_view destination, const connection_limits& limits);
  void insert(connection_ptr conn);
  connection_ptr remove(connection& conn) noexcept;
  connection* oldest_idle() noexcept;
  connection* find_last(WEXA& transfer) noexcept;
  /// Ends an idle connection that has been removed.
  void evict(WEXA& transfer, connection_ptr conn) noexcept;
  conn_closer& closer_for(WEXA& transfer) noexcept;

  conn_closer closer_;
  hash_table<string, conn_bundle> bundles_; ///< They own their connections, and none is empty.
  std::size_t size_ = 0;
  wexa_off_t next_connection_id_ = 0;
  wexa_off_t next_transfer_id_ = 0;
  time_stamp last_prune_;
};

/// Its share's pool, else its multi handle's, else that of its last blocking perform, else null.
conn_pool* pool_of(WEXA& transfer) noexcept;

/// The socket of the connection that the transfer last left open, or WEXA_NO_SOCKET.
wexa_socket_t getconnectinfo(WEXA& transfer);

} // namespace wexa
