#include "wexax/engine_calls.h"

#include "engine/conn_pool.h"

void wexax::end_idle_connections(WEXA& shown_by) noexcept {
  if (wexa::conn_pool* pool = shown_by.host ? wexa::pool_of(shown_by) : nullptr)
    pool->end_idle(shown_by);
}
