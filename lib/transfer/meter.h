// The library's own progress meter.
#pragma once

#include <wexa/types.h>

namespace wexa {

/// Writes one line over the last on the transfer's error stream, the first time with a header.
void meter_write(WEXA& transfer);

} // namespace wexa
