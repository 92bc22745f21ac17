// From a transfer's URL and settings to the connection that it needs.
#pragma once

#include "net/connection.h"

namespace wexa {

/// Takes the transfer's URL apart, into its state and into the connection's handler, host, port
/// and login.
WEXAcode conn_parse_url(WEXA& transfer, connection& conn);

} // namespace wexa
