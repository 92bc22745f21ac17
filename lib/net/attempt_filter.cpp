#include "net/attempt_filter.h"

namespace wexa {

void attempt_filter::close(WEXA& transfer) noexcept {
  trace(transfer, "close");
  discard(attempt_, transfer);
  discard(next_, transfer);
  result_ = WEXAE_OK;
  connected_ = false;
}

void attempt_filter::destroy(WEXA& transfer) noexcept {
  trace(transfer, "destroy");
  discard(attempt_, transfer);
}

void attempt_filter::adjust_pollset(WEXA& transfer, pollset& sockets) {
  if (connected_)
    return;
  if (attempt_is_active())
    attempt_->chain_pollset(transfer, sockets);
  trace(transfer, "adjust_pollset -> %d socks", sockets.size());
}

} // namespace wexa
