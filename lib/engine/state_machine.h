// The life of a transfer in a multi handle, from its first check to its completion message.
#pragma once

#include "transfer/transfer.h"

namespace wexa {

/// Advances a transfer as far as it can go without waiting. The transfer's own failure goes into
/// its message; the code is that of the socket callback.
WEXAMcode multi_step_transfer(WEXA& transfer) noexcept;

} // namespace wexa
