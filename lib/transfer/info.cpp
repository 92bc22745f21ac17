/*
 * Keeps certificate lists for the public info view and resets a transfer's record.
 */
#include "transfer/info.h"

#include "transfer/transfer.h"

namespace wexa {

void certificate_info::add(slist_ptr certificate) {
  // Room is made first, so that the last push_back cannot throw and leave lists_ pointing to a
  // freed certificate.
  owned_.reserve(owned_.size() + 1);
  lists_.push_back(certificate.get());
  owned_.push_back(std::move(certificate));
}

wexa_certinfo* certificate_info::view() {
  view_ = {static_cast<int>(lists_.size()), lists_.data()};
  return &view_;
}

void info_reset(WEXA& transfer) noexcept {
  transfer.info = {};
  transfer.progress.times = {};
  transfer.progress.forget_request();
}

} // namespace wexa
