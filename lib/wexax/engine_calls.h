// What the command asks of the library beyond its public calls. The engine defines them; they are
// here so that the command, which sees no more of the library than this folder, can reach them.
#pragma once

#include <wexa/types.h>

namespace wexax {

/// Ends every idle connection of the pool that `shown_by` uses, and finishes the farewells that
/// its multi handle has begun, waiting for the peers' answers no longer than wexa_share_destroy()
/// would. They are shown where the transfer shows its own lines. The transfer must be in a multi
/// handle, and have no connection; outside one, nothing happens.
void end_idle_connections(WEXA& shown_by) noexcept;

/// Closes one connection that no transfer uses (one being shut down first, else the pool's oldest
/// idle one) so that the command can open a file; false when there is none. Connect-only
/// connections stay.
bool free_descriptor(WEXA& transfer) noexcept;

} // namespace wexax
