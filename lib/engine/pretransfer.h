// The start of a transfer.
#pragma once

#include "transfer/transfer.h"

namespace wexa {

/// Checks the settings, and makes the transfer's state from them.
WEXAcode pretransfer(WEXA& transfer);

} // namespace wexa
