// Whether an idle connection is fit to serve another request.
#pragma once

#include "net/connection.h"

namespace wexa {

/// Whether `candidate`, which has the same destination key, can stand in for `wanted`.
bool reuse_match(const settings& set, const connection& candidate, const connection& wanted);

/// Gives a reused connection the names and the login of the one that it stands in for.
void conn_reuse_merge(connection& reused, connection& wanted) noexcept;

/// Whether it is too old, or the peer has closed it or sent something unasked. The transfer must
/// have no connection.
bool conn_is_dead(WEXA& transfer, connection& conn, time_stamp now) noexcept;

/// Keeps the connection alive, if `interval` has passed since the last time.
void conn_upkeep(WEXA& transfer, connection& conn, milliseconds interval, time_stamp now);

} // namespace wexa
