// For tests that watch or refuse the library's memory.
#pragma once

#include <wexa/wexa.h>

namespace test {

/// Starts the library on these memory functions, and stops it at the end. Only the first start
/// chooses the functions, so the one object of this kind must be made before every test of the
/// program, as a global.
struct library_on_own_heap {
  library_on_own_heap(wexa_malloc_callback malloc_function, wexa_free_callback free_function,
                      wexa_realloc_callback realloc_function, wexa_strdup_callback strdup_function,
                      wexa_calloc_callback calloc_function) {
    wexa_library_init_alloc(WEXA_INIT_DEFAULT, malloc_function, free_function, realloc_function,
                            strdup_function, calloc_function);
  }
  library_on_own_heap(const library_on_own_heap&) = delete;
  library_on_own_heap& operator=(const library_on_own_heap&) = delete;
  ~library_on_own_heap() { wexa_library_cleanup(); }
};

} // namespace test
