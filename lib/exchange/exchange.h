// One step of moving a request's bytes, in both directions.
#pragma once

#include "net/connection.h"

namespace wexa {

/// Receives and sends what it can without waiting, and sets `request_complete` at the end.
WEXAcode sendrecv(WEXA& transfer, time_stamp now);

/// Whether every direction that the request still needs is paused.
bool xfer_is_blocked(WEXA& transfer);

/// Adds the sockets that the request's directions wait for.
void xfer_getsock(const WEXA& transfer, pollset& sockets);

/// Reports that the time-out passed, `elapsed` into the exchange, and gives WEXAE_TIMED_OUT.
WEXAcode fail_timed_out(WEXA& transfer, milliseconds elapsed);

} // namespace wexa
