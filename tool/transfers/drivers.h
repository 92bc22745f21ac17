// The two ways to perform a run's transfers. Each finds the first transfer in `items`, leaves
// there those that it did not get to finish, and gives the run's result.
#pragma once

#include "transfers/transfer_source.h"

namespace tool {

/// One after the other. The result is that of the last transfer.
WEXAcode run_serial(const global_config& global, transfer_source& source, transfer_list& items);

/// Side by side. The result is that of the latest failure, or of the one that stopped the run.
WEXAcode run_parallel(const global_config& global, transfer_source& source, transfer_list& items);

/// Whether a result means that the other transfers would fare no better.
constexpr bool is_fatal_result(WEXAcode result) {
  return result == WEXAE_INIT_FAILED || result == WEXAE_OUT_OF_MEMORY ||
         result == WEXAE_FUNCTION_MISSING || result == WEXAE_BAD_ARGUMENT ||
         result == WEXAE_UNKNOWN_OPTION;
}

inline bool stops_run(const global_config& global, WEXAcode result) {
  return is_fatal_result(result) || (result && global.fail_early);
}

} // namespace tool
