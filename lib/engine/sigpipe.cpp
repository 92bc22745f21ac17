/*
 * Swaps the process's SIGPIPE action for SIG_IGN and keeps the old one until restore() puts it
 * back.
 */
#include "engine/sigpipe.h"

#include "transfer/transfer.h"

namespace wexa {

void sigpipe_guard::apply(const WEXA& transfer) noexcept {
  if (transfer.set.no_signal) {
    restore();
  } else if (!saved_action_) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    // Starts as the ignoring action, so that if sigaction() fails, restore() finds SIG_IGN and
    // changes nothing.
    saved_action_ = ignore;
    sigaction(SIGPIPE, &ignore, &*saved_action_);
  }
}

void sigpipe_guard::restore() noexcept {
  if (saved_action_ && saved_action_->sa_handler != SIG_IGN)
    sigaction(SIGPIPE, &*saved_action_, nullptr);
  saved_action_.reset();
}

} // namespace wexa
