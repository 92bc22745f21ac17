/*
 * Passes each input from libFuzzer on to the target's `fuzz::run`.
 */
#include <cstdint>

#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  fuzz::run({reinterpret_cast<const char*>(bytes), size});
  return 0;
}
