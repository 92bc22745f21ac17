// WEXAOPT_CONNECT_TO, whose entries "HOST:PORT:TO-HOST:TO-PORT" send a connection elsewhere.
#pragma once

#include "net/connection.h"

namespace wexa {

/// Applies the first entry that matches the connection's host and port and names a target.
WEXAcode apply_connect_to(WEXA& transfer, connection& conn);

} // namespace wexa
