// The socket on which the server connects in active mode.
#pragma once

#include "ftp/records.h"

namespace wexa::ftp {

/// Listens where WEXAOPT_FTPPORT says, as the connection's second chain. `announced` is what to
/// tell the server: an address that is not local still stands there, as that of a NAT router would.
WEXAcode open_listener(WEXA& transfer, const ftp_conn& ftp, endpoint& announced);

} // namespace wexa::ftp
