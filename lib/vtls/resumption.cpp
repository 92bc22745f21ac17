/*
 * Looks up, stores and drops TLS sessions for an SSL filter. Cache work goes through with_cache(),
 * which locks, picks the cache and runs a callback on it; the key is destination_of() together
 * with the connection's TLS settings. Beside the cache, primary_tls_session holds the primary
 * chain's latest session, written on add and on resumption and read when the other chain looks one
 * up.
 */
#include "vtls/resumption.h"

#include "vtls/transfer_state.h"

namespace wexa {
namespace {

session_destination destination_of(const connection& conn) {
  return {&conn.scheme(), conn.host, conn.remote_port, conn.connect_to_host, conn.connect_to_port};
}

/// Calls `work` with the transfer's cache, locked. No other callback may run meanwhile.
template <class Work>
auto with_cache(WEXA& transfer, Work work) {
  // Taken before the cache is chosen and held until `work` has returned. The result leaves by
  // value, so nothing refers into the cache once it is unlocked.
  const share_lock lock(transfer, WEXASHARE_TLS_SESSIONS);
  session_cache* shared = transfer.share ? transfer.share->sessions() : nullptr;
  return work(shared ? *shared : tls_transfer_state::of(transfer).sessions);
}

void keep_for_secondary(const filter& ssl_filter, std::string_view session) {
  connection& conn = ssl_filter.conn();
  if (ssl_filter.index() == socket_index::primary && conn.scheme().uses_second_connection)
    conn.primary_tls_session = session;
}

bool uses_cache(const filter& ssl_filter, const WEXA& transfer) {
  return ssl_filter.index() == socket_index::primary && transfer.set.tls.cache_sessions;
}

} // namespace

optional_text tls_session_get(const filter& ssl_filter, WEXA& transfer) {
  if (!transfer.set.tls.cache_sessions)
    return std::nullopt;
  const connection& conn = ssl_filter.conn();
  const auto look_up = [&](session_cache& cache) {
    return cache.get(destination_of(conn), conn.tls);
  };
  // Caching is known to be on here, so uses_cache() is false only for a filter that is not on the
  // primary chain.
  auto session =
      uses_cache(ssl_filter, transfer) ? with_cache(transfer, look_up) : conn.primary_tls_session;
  ssl_filter.trace(transfer, "%s cached session ID for %s://%s:%d", session ? "Found" : "No",
                   conn.scheme().name, conn.host, conn.remote_port);
  return session;
}

void tls_session_add(const filter& ssl_filter, WEXA& transfer, std::string_view session) noexcept {
  const connection& conn = ssl_filter.conn();
  try {
    // Comes before the cache test, since it does not depend on it.
    keep_for_secondary(ssl_filter, session);
    if (!uses_cache(ssl_filter, transfer))
      return;
    with_cache(transfer, [&](session_cache& cache) {
      cache.add(destination_of(conn), conn.tls, string(session));
    });
    ssl_filter.trace(transfer, "Added Session ID to cache for %s://%s:%d [%s]", conn.scheme().name,
                     conn.host, conn.remote_port, "server");
  } catch (const std::bad_alloc&) {
    // An exception that left this noexcept function would end the program, so running out of
    // memory becomes a message.
    fail_message(transfer, "Failed to add Session ID to cache for %s://%s:%d [%s]",
                 conn.scheme().name, conn.host, conn.remote_port, "server");
  }
}

void tls_session_resumed(const filter& ssl_filter, std::string_view session) {
  // The cache needs no change: finding the session there already made it the most recent entry.
  keep_for_secondary(ssl_filter, session);
}

bool tls_session_kill(const filter& ssl_filter, WEXA& transfer) {
  const connection& conn = ssl_filter.conn();
  return with_cache(
      transfer, [&](session_cache& cache) { return cache.kill(destination_of(conn), conn.tls); });
}

} // namespace wexa
