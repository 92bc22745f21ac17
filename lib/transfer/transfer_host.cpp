#include "transfer/transfer_host.h"

#include "transfer/transfer.h"

namespace wexa {

share_lock::share_lock(WEXA& transfer, WEXAsharekind kind)
    : transfer_(transfer), share_(transfer.share), kind_(kind) {
  if (share_)
    share_->acquire(&transfer_, kind_);
}

share_lock::~share_lock() {
  if (share_)
    share_->release(&transfer_, kind_);
}

} // namespace wexa
