// Which setting of the command feeds which option of the library.
#pragma once

#include <string_view>

#include "report/trace.h"
#include "transfers/transfer_item.h"

namespace tool {

/// What all transfers of a run have in common.
struct run_services {
  WEXASH* share;
  source_generator* generator; ///< Null without --libwexa.
  tracer* trace;
};

/// Ends the connections that the run leaves open while the trace can still show their farewells, as
/// it showed the rest: once the last transfer is freed, the share would end them unseen. With the
/// run's multi handle, the farewells that it has begun are waited for too.
void end_connections(const global_config& global, const run_services& services, WEXAM* multi);

/// Sets every option of a new transfer. The order is that of the source written by --libwexa.
WEXAcode set_library_options(transfer_item& item, const run_services& services,
                             std::string_view scheme, bool ca_dir_from_env);

} // namespace tool
