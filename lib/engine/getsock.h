// What a transfer waits for in each state.
#pragma once

#include "transfer/transfer.h"

namespace wexa {

pollset multi_getsock(WEXA& transfer);

} // namespace wexa
