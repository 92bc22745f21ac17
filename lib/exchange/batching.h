// Lets a fast download sleep until a batch has come, in place of waking it for every packet.
#pragma once

#include "net/connection.h"

namespace wexa {

/// To be called after each turn at reading. Only a stream that has just brought a batch within a
/// few milliseconds is batched, and a timer ends that as soon as it stops doing so. The last batch
/// of a body is never waited for, so its length must be known.
void batching_update(WEXA& transfer, time_stamp now);
/// Before the connection serves anything else.
void batching_stop(WEXA& transfer) noexcept;

} // namespace wexa
