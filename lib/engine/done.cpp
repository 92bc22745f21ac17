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

/// The protocol's last step, which may still write: FTP's final replies, for one.
WEXAcode end_protocol(WEXA& transfer, WEXAcode status, bool premature) {
  const auto keep_first = [&](WEXAcode code) { status = status ? status : code; };
  transfer.req.protocol_done = true;
  status = transfer.conn->handler->done(transfer, status, premature);
  // A request answered without a byte of a body, such as FTP's information only, has its answer
  // by now.
  progress_stamp(transfer, progress_timer::start_transfer);
  if (status != WEXAE_ABORTED)
    keep_first(progress_finish(transfer));
  keep_first(output_finish(transfer));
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

void stop_helpers(WEXA& transfer) {
  resolver_kill(transfer);
  batching_stop(transfer);
  transfer.req.next_url.reset();
  transfer.req.redirect_location.reset();
}

/// After the protocol's step, with its `status`.
WEXAcode end_request(WEXA& transfer, WEXAcode status, bool premature) noexcept {
  status = catch_out_of_memory(WEXAE_OUT_OF_MEMORY, [&] {
    transfer.conn->notify(transfer, filter_event::transfer_done);
    req_done(transfer, premature || status);
    return status;
  });
  release_connection(transfer, premature || status == WEXAE_OUT_OF_MEMORY);
  multi_of(transfer).process_pending();
  return status;
}

} // namespace

WEXAcode multi_done(WEXA& transfer, WEXAcode status, bool premature) noexcept {
  stop_helpers(transfer);
  premature = premature || interrupts_exchange(status);
  if (!transfer.req.protocol_done)
    status = catch_out_of_memory(WEXAE_OUT_OF_MEMORY,
                                 [&] { return end_protocol(transfer, status, premature); });
  return end_request(transfer, status, premature);
}

WEXAcode multi_done_once_delivered(WEXA& transfer, bool& waiting) noexcept {
  const bool resumed = transfer.req.protocol_done;
  if (!resumed)
    stop_helpers(transfer);
  const WEXAcode status = catch_out_of_memory(WEXAE_OUT_OF_MEMORY, [&] {
    // After the pause, what was held has gone out, or failed to.
    const WEXAcode code =
        resumed ? output_finish(transfer) : end_protocol(transfer, WEXAE_OK, false);
    waiting = !code && output_paused(transfer);
    return code;
  });
  return waiting ? WEXAE_OK : end_request(transfer, status, false);
}

} // namespace wexa
