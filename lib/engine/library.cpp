/*
 * Sets up the global components at the first start and takes them down at the last matching stop,
 * using one counter.
 */
#include "engine/library.h"

#include "dns/resolve.h"
#include "ssh/ssh.h"
#include "vtls/tls.h"

namespace wexa {
namespace {

constinit int init_count = 0;

bool start_components() {
  tls_global_init();
  return resolver_global_init() == WEXAE_OK;
}

} // namespace

WEXAcode library_init(const std::optional<memory_functions>& functions) {
  if (init_count == 0) {
    if (functions)
      install_memory_functions(*functions);
    else
      install_default_memory_functions();
    // A failed start leaves the count at 0, so the next call tries again.
    if (!catch_out_of_memory(false, start_components))
      return WEXAE_INIT_FAILED;
  }
  ++init_count;
  return WEXAE_OK;
}

void library_cleanup() noexcept {
  // A stop without a start is ignored.
  if (init_count == 0 || --init_count > 0)
    return;
  tls_global_cleanup();
  resolver_global_cleanup();
  ssh_global_cleanup();
}

bool library_started() {
  return init_count > 0;
}

} // namespace wexa
