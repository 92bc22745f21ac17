// The HAPPY-EYEBALLS filter, which tries a host's addresses in turn until one connects.
#pragma once

#include "net/connection.h"

namespace wexa {

/// The socket filter that wins becomes the filter below it.
filter_ptr eyeballs_create(connection& conn, socket_index index, dns_entry_ptr remote);

/// An attempt's share of the time that is left: half if another address waits, unless that is
/// too little to be of use.
milliseconds attempt_timeout(milliseconds left, bool more_addresses);

} // namespace wexa
