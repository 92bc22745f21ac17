#include "transfer/transfer_host.h"

#include "transfer/transfer.h"

namespace wexa {

bool free_descriptor_for(WEXA& transfer, int error) noexcept {
  return lacks_descriptors(error) && transfer.host && transfer.host->free_descriptor(transfer);
}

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
