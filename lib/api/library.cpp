#include "engine/library.h"

#include <wexa/library.h>

#include "transfer/trace.h"
#include "vtls/tls.h"

using namespace wexa;

WEXAcode wexa_library_init(long /*flags*/) {
  return library_init();
}

WEXAcode wexa_library_init_alloc(long /*flags*/, wexa_malloc_callback malloc_function,
                                 wexa_free_callback free_function,
                                 wexa_realloc_callback realloc_function,
                                 wexa_strdup_callback strdup_function,
                                 wexa_calloc_callback calloc_function) {
  if (!malloc_function || !free_function || !realloc_function || !strdup_function ||
      !calloc_function)
    return WEXAE_INIT_FAILED;
  return library_init(memory_functions{malloc_function, free_function, realloc_function,
                                       strdup_function, calloc_function});
}

void wexa_library_cleanup() {
  library_cleanup();
}

WEXAcode wexa_library_trace(const char* configuration) {
  if (configuration)
    trace_configure(configuration);
  return WEXAE_OK;
}

WEXAtlschoice wexa_library_tls_select(WEXAtlsbackend id, const char* name,
                                      const wexa_tls_backend* const** available) {
  const auto& backend = tls_backend_identity();
  static const std::array<const wexa_tls_backend*, 2> backends{&backend, nullptr};
  if (available)
    *available = backends.data();
  return id == backend.id || wexa_strcase_equal(name, backend.name) ? WEXATLSCHOICE_OK
                                                                    : WEXATLSCHOICE_UNKNOWN;
}
