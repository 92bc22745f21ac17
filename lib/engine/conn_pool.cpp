#include "engine/conn_pool.h"

#include "engine/conn_reuse.h"
#include "engine/multi_handle.h"
#include "engine/share_handle.h"
#include "engine/sigpipe.h"

namespace wexa {
namespace {

constexpr milliseconds prune_interval = 1s;

template <class Work>
auto locked(WEXA& transfer, Work work) {
  const share_lock lock(transfer, WEXASHARE_CONNECTIONS);
  return work();
}

/// Whichever of the two has been idle longer; `oldest` may be null.
connection* older(connection* oldest, connection& other) {
  return !oldest || other.last_used < oldest->last_used ? &other : oldest;
}

/// A connect-only connection is the program's for as long as its transfer handle says, whatever
/// the limits.
connection* oldest_idle_in(const dlist<connection>& bundle) {
  connection* oldest = nullptr;
  for (connection& conn : bundle)
    if (is_idle(conn) && !conn.connect_only)
      oldest = older(oldest, conn);
  return oldest;
}

void announce_end(WEXA& transfer, const connection& conn, bool dead) {
  info_message(transfer, "%s connection #%lld",
               dead || conn.connect_only ? "closing" : "shutting down", conn.id);
}

} // namespace

void conn_pool::forget(WEXA& transfer) noexcept {
  locked(transfer, [&] { closer_.forget(transfer); });
}

void conn_pool::xfer_init(WEXA& transfer) {
  const share_lock lock(transfer, WEXASHARE_CONNECTIONS);
  transfer.id = next_transfer_id_++;
  transfer.state.last_connection_id = no_id;
  transfer.state.recent_connection_id = no_id;
  closer_.adopt_settings(transfer);
}

bool conn_pool::reuse(WEXA& transfer, std::string_view destination,
                      function_ref<bool(const connection&)> matches) {
  const auto attach_or_remove_first_match = [&]() -> connection_ptr {
    if (const conn_bundle* bundle = bundles_.find(destination)) {
      for (connection& candidate : *bundle) {
        if (!is_idle(candidate) || !matches(candidate))
          continue;
        if (conn_is_dead(transfer, candidate, clock_now()))
          return remove(candidate);
        attach_connection(transfer, candidate);
        break;
      }
    }
    return nullptr;
  };
  while (auto dead = locked(transfer, attach_or_remove_first_match))
    evict(transfer, std::move(dead));
  return transfer.conn != nullptr;
}

WEXAcode conn_pool::add(WEXA& transfer, connection_ptr conn, const connection_limits& limits) {
  connection& added = *conn;
  limit_reached reached{};
  const auto insert_or_remove_oldest = [&]() -> connection_ptr {
    reached = check_limits(added.destination, limits);
    if (reached == limit_reached::none) {
      insert(std::move(conn));
      attach_connection(transfer, added);
      return nullptr;
    }
    connection* oldest = reached == limit_reached::total
                             ? oldest_idle()
                             : oldest_idle_in(*bundles_.find(added.destination));
    return oldest ? remove(*oldest) : nullptr;
  };
  while (auto oldest = locked(transfer, insert_or_remove_oldest))
    evict(transfer, std::move(oldest));
  if (reached == limit_reached::none)
    return WEXAE_OK;

  if (reached == limit_reached::per_host)
    info_message(transfer, "No more connections allowed to host");
  else
    info_message(transfer, "No connections available in cache");
  info_message(transfer, "No connections available.");
  return WEXAE_CONNECTION_LIMIT;
}

bool conn_pool::reclaim(WEXA& transfer) {
  const share_lock lock(transfer, WEXASHARE_CONNECTIONS);
  connection* last = find_last(transfer);
  // A connection that a normal transfer left in the pool is the next transfer's, not the program's.
  if (!last || !last->connect_only || !is_idle(*last))
    return false;
  attach_connection(transfer, *last);
  return true;
}

void conn_pool::conn_now_idle(WEXA& transfer, std::size_t cache_size) noexcept {
  auto surplus = locked(transfer, [&] {
    connection& conn = *transfer.conn;
    detach_connection(transfer);
    conn.last_used = clock_now();
    conn.user_deadline = xfer_deadline(transfer);
    connection* oldest = nullptr;
    if (size_ > cache_size) {
      info_message(transfer, "Connection pool is full, closing the oldest one");
      oldest = oldest_idle();
    }
    transfer.state.last_connection_id = oldest == &conn ? no_id : conn.id;
    if (oldest != &conn)
      info_message(transfer, "Connection #%lld to host %s left intact", conn.id,
                   conn.target_host());
    return oldest ? remove(*oldest) : nullptr;
  });
  if (surplus) {
    conn_closer& closer = closer_for(transfer);
    closer.discard(closer.admin(), std::move(surplus), false);
  }
}

void conn_pool::put_back(WEXA& transfer) noexcept {
  locked(transfer, [&] { detach_connection(transfer); });
}

void conn_pool::disconnect(WEXA& transfer, bool dead) noexcept {
  auto conn = locked(transfer, [&] { return remove(*transfer.conn); });
  detach_connection(transfer);
  announce_end(transfer, *conn, dead);
  closer_for(transfer).discard(transfer, std::move(conn), dead);
}

void conn_pool::prune_dead(WEXA& transfer) noexcept {
  dlist<connection> dead;
  locked(transfer, [&] {
    const time_stamp now = clock_now();
    if (clock_diff_ms(now, last_prune_) < prune_interval)
      return;
    last_prune_ = now;
    // Input that waits on a connect-only connection is no sign of death: it is the program's.
    bundles_.for_each([&](const conn_bundle& bundle) {
      for (connection& conn : bundle)
        if (is_idle(conn) && !conn.connect_only && conn_is_dead(transfer, conn, now))
          dead.append(conn.pool_node);
    });
    size_ -= dead.size();
    bundles_.erase_if([](const conn_bundle& bundle) { return bundle.empty(); });
  });
  for (connection& conn : dead)
    evict(transfer, connection_ptr(&conn));
}

void conn_pool::upkeep(WEXA& transfer) {
  const share_lock lock(transfer, WEXASHARE_CONNECTIONS);
  const time_stamp now = clock_now();
  bundles_.for_each([&](const conn_bundle& bundle) {
    for (connection& conn : bundle)
      if (is_idle(conn))
        conn_upkeep(closer_.admin(), conn, transfer.set.upkeep_interval, now);
  });
}

bool conn_pool::close_oldest_idle(WEXA& transfer) noexcept {
  auto oldest = locked(transfer, [&] {
    connection* found = oldest_idle();
    return found ? remove(*found) : nullptr;
  });
  if (!oldest)
    return false;
  announce_end(transfer, *oldest, true);
  conn_closer& closer = closer_for(transfer);
  closer.discard(closer.admin(), std::move(oldest), true);
  return true;
}

void conn_pool::close_connect_only(WEXA& transfer) noexcept {
  if (!std::exchange(transfer.state.left_connect_only, false))
    return;
  auto conn = locked(transfer, [&] {
    connection* last = find_last(transfer);
    return last && is_idle(*last) && last->connect_only ? remove(*last) : nullptr;
  });
  if (conn) {
    announce_end(transfer, *conn, true);
    closer_for(transfer).discard(transfer, std::move(conn), true);
  }
}

void conn_pool::close_all() noexcept {
  if (size_ != 0) {
    const sigpipe_guard guard(closer_.admin());
    bundles_.for_each([&](const conn_bundle& bundle) {
      for (connection& conn : bundle)
        closer_.discard(closer_.admin(), connection_ptr(&conn), false);
    });
    bundles_.clear();
    size_ = 0;
  }
  closer_.close_all();
}

void conn_pool::end_idle(WEXA& shown_by) noexcept {
  dlist<connection> idle;
  locked(shown_by, [&] {
    bundles_.for_each([&](const conn_bundle& bundle) {
      for (connection& conn : bundle)
        if (is_idle(conn) && !conn.connect_only)
          idle.append(conn.pool_node);
    });
    size_ -= idle.size();
    bundles_.erase_if([](const conn_bundle& bundle) { return bundle.empty(); });
  });
  conn_closer& closer = closer_for(shown_by);
  closer.adopt_settings(shown_by);
  for (connection& conn : idle)
    evict(shown_by, connection_ptr(&conn));
  closer.close_all();
}

wexa_socket_t conn_pool::last_socket(WEXA& transfer) {
  const share_lock lock(transfer, WEXASHARE_CONNECTIONS);
  const connection* last = find_last(transfer);
  return last ? (*last)[socket_index::primary].socket : WEXA_NO_SOCKET;
}

conn_pool::limit_reached conn_pool::check_limits(std::string_view destination,
                                                 const connection_limits& limits) {
  const conn_bundle* bundle = limits.per_host != 0 ? bundles_.find(destination) : nullptr;
  if (bundle && bundle->size() >= limits.per_host)
    return limit_reached::per_host;
  return limits.total != 0 && size_ >= limits.total ? limit_reached::total : limit_reached::none;
}

void conn_pool::insert(connection_ptr conn) {
  conn_bundle* bundle = bundles_.find(conn->destination);
  if (!bundle)
    bundle = &bundles_.add(conn->destination);
  conn->id = next_connection_id_++;
  bundle->append(conn.release()->pool_node);
  ++size_;
}

connection_ptr conn_pool::remove(connection& conn) noexcept {
  const conn_bundle& bundle = *conn.pool_node.list();
  conn.pool_node.remove();
  if (bundle.empty())
    bundles_.erase(conn.destination);
  --size_;
  return connection_ptr(&conn);
}

connection* conn_pool::oldest_idle() noexcept {
  connection* oldest = nullptr;
  bundles_.for_each([&](const conn_bundle& bundle) {
    for (connection& conn : bundle)
      if (is_idle(conn) && !conn.connect_only)
        oldest = older(oldest, conn);
  });
  return oldest;
}

connection* conn_pool::find_last(WEXA& transfer) noexcept {
  wexa_off_t& id = transfer.state.last_connection_id;
  if (id == no_id)
    return nullptr;
  connection* found = nullptr;
  bundles_.for_each([&](const conn_bundle& bundle) {
    for (connection& conn : bundle)
      if (conn.id == id)
        found = &conn;
  });
  if (!found)
    id = no_id;
  return found;
}

/// The farewell is the admin's: its replies are no part of what `transfer` asked for.
void conn_pool::evict(WEXA& transfer, connection_ptr conn) noexcept {
  announce_end(transfer, *conn, false);
  conn_closer& closer = closer_for(transfer);
  closer.discard(closer.admin(), std::move(conn), false);
}

/// Outside a multi handle only connect-only connections are closed, which never join a list.
conn_closer& conn_pool::closer_for(WEXA& transfer) noexcept {
  return transfer.host ? multi_of(transfer).pool().closer_ : closer_;
}

conn_pool* pool_of(WEXA& transfer) noexcept {
  if (conn_pool* shared = transfer.share ? share_of(transfer).pool() : nullptr)
    return shared;
  if (transfer.host)
    return &multi_of(transfer).pool();
  return transfer.private_multi ? &transfer.private_multi->pool() : nullptr;
}

wexa_socket_t getconnectinfo(WEXA& transfer) {
  conn_pool* pool = pool_of(transfer);
  return pool ? pool->last_socket(transfer) : WEXA_NO_SOCKET;
}

} // namespace wexa
