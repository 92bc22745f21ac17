#include "engine/done.h"

#include "dns/resolve.h"
#include "engine/multi_handle.h"
#include "exchange/batching.h"
#include "exchange/send.h"

namespace wexa {
namespace {

constexpr std::size_t cached_connections_per_transfer = 4;

/// These strike at any point of an exchange, and not where the protocol could go on from.
bool interrupts_exchange(WEXAcode status) {
  return status == WEXAE_ABORTED || status == WEXAE_READ_FAILED || status == WEXAE_WRITE_FAILED ||
         status == WEXAE_OUT_OF_MEMORY;
}

WEXAcode finish_request(WEXA& transfer, WEXAcode status, bool premature) {
  const auto keep_first = [&](WEXAcode code) { status = status ? status : code; };
  status = transfer.conn->handler->done(transfer, status, premature);
  if (status != WEXAE_ABORTED)
    keep_first(progress_finish(transfer));
  keep_first(output_finish(transfer));
  transfer.conn->notify(transfer, filter_event::transfer_done);
  req_done(transfer, premature || status);
  return status;
}

void release_connection(WEXA& transfer, bool premature) noexcept {
  connection& conn = *transfer.conn;
  transfer.state.recent_connection_id = conn.id;
  conn.addresses.reset();
  dns_cache_prune(transfer);

  conn_pool& pool = *pool_of(transfer);
  if (premature || conn.close_after_use || transfer.set.close_connection)
    return pool.disconnect(transfer, premature);
  transfer.state.left_connect_only = conn.connect_only;
  const multi_handle& multi = multi_of(transfer);
  pool.conn_now_idle(transfer, multi.limits.cached != 0
                                   ? multi.limits.cached
                                   : multi.size() * cached_connections_per_transfer);
}

} // namespace

WEXAcode multi_done(WEXA& transfer, WEXAcode status, bool premature) noexcept {
  resolver_kill(transfer);
  batching_stop(transfer);
  transfer.req.next_url.reset();
  transfer.req.redirect_location.reset();
  premature = premature || interrupts_exchange(status);
  status = catch_out_of_memory(WEXAE_OUT_OF_MEMORY,
                               [&] { return finish_request(transfer, status, premature); });
  release_connection(transfer, premature || status == WEXAE_OUT_OF_MEMORY);
  multi_of(transfer).process_pending();
  return status;
}

} // namespace wexa
