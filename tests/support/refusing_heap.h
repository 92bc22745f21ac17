// Runs the library on a heap that counts its blocks and refuses the requests that a test names,
// so that each allocation can be made to fail. One file of a program includes it.
#pragma once

#include <cstdlib>
#include <cstring>
#include <limits>

#include "support/own_heap.h"

namespace test {

inline constexpr int never = std::numeric_limits<int>::max();

/// Refuses the requests from `first_refused` to `last_refused`, counting from 1.
struct heap_state {
  int first_refused = never;
  int last_refused = never;
  int requests = 0;
  int blocks = 0;

  bool refuses() { return ++requests >= first_refused && requests <= last_refused; }
  void* counted(void* block) {
    ++blocks;
    return block;
  }
};

inline heap_state heap;

inline void* heap_malloc(std::size_t size) {
  return heap.refuses() ? nullptr : heap.counted(std::malloc(size));
}

inline void* heap_calloc(std::size_t count, std::size_t size) {
  return heap.refuses() ? nullptr : heap.counted(std::calloc(count, size));
}

inline void* heap_realloc(void* block, std::size_t size) {
  if (!block)
    return heap_malloc(size);
  return heap.refuses() ? nullptr : std::realloc(block, size);
}

inline char* heap_strdup(const char* text) {
  return heap.refuses() ? nullptr : static_cast<char*>(heap.counted(strdup(text)));
}

inline void heap_free(void* block) {
  heap.blocks -= block != nullptr;
  std::free(block);
}

inline const library_on_own_heap started(heap_malloc, heap_free, heap_realloc, heap_strdup,
                                         heap_calloc);

} // namespace test
