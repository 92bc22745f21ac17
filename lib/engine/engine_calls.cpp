#include "wexax/engine_calls.h"

#include "engine/multi_handle.h"

namespace wexax {

void end_idle_connections(WEXA& shown_by) noexcept {
  if (wexa::conn_pool* pool = shown_by.host ? wexa::pool_of(shown_by) : nullptr)
    pool->end_idle(shown_by);
}

/// A transfer in a multi handle, even inside one of its callbacks, frees one as its own sockets do:
/// the sockets that close are the multi handle's to hear of. One that is in none yet can reach no
/// shutdown, only its pool's idle connections.
bool free_descriptor(WEXA& transfer) noexcept {
  if (transfer.host)
    return transfer.host->free_descriptor(transfer);
  wexa::conn_pool* pool = wexa::pool_of(transfer);
  return pool && pool->close_oldest_idle(transfer);
}

} // namespace wexax
