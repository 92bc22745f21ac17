// What comes before and after each attempt at a transfer, whichever driver performs it.
#pragma once

#include <chrono>
#include <optional>

#include "transfers/transfer_item.h"

namespace tool {

/// Opens the upload and starts the clock. An upload that cannot be opened is reported, and gives
/// WEXAE_READ_FAILED. With `may_wait`, one that finds no descriptor free is not, and gives
/// WEXAE_WOULD_BLOCK: it is to be tried again once another transfer has given its own back.
WEXAcode prepare_transfer_start(transfer_item& item, bool may_wait = false);

/// Keeps the response coming in from standard output when it would be tried again if it ended
/// well, as an HTTP error that tells to come back later is. Called before writing to the output.
void hold_back_error_page(transfer_item& item);

struct attempt_end {
  WEXAcode result;
  std::optional<std::chrono::milliseconds> retry_in; ///< Absent when the transfer is over.
};

/// Reports how an attempt went and decides on another. Without one, the output is completed and
/// the write-out report printed, and the item is only to be destroyed.
attempt_end finish_transfer(transfer_item& item, WEXAcode result);

/// The same for a transfer that the run did not get to start.
WEXAcode finish_unstarted(transfer_item& item, WEXAcode result);

} // namespace tool
