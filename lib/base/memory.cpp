#include "base/memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace wexa {
namespace {

constexpr memory_functions c_library{std::malloc, std::free, std::realloc, strdup, std::calloc};
constinit memory_functions current = c_library;

} // namespace

void install_memory_functions(const memory_functions& functions) noexcept {
  current = functions;
}
void install_default_memory_functions() noexcept {
  current = c_library;
}

void* wexa_malloc(std::size_t size) noexcept {
  return current.malloc(size);
}
void* wexa_calloc(std::size_t count, std::size_t size) noexcept {
  return current.calloc(count, size);
}
void* wexa_realloc(void* block, std::size_t size) noexcept {
  return current.realloc(block, size);
}
char* wexa_strdup(const char* text) noexcept {
  return current.strdup(text);
}

void wexa_free(void* block) noexcept {
  if (block)
    current.free(block);
}

void* allocate(std::size_t count, std::size_t size) {
  // Never ask for nothing: malloc may answer that with null.
  void* block =
      count <= SIZE_MAX / size ? wexa_malloc(std::max<std::size_t>(count * size, 1)) : nullptr;
  if (!block)
    throw std::bad_alloc();
  return block;
}

} // namespace wexa
