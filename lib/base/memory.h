// Every allocation of the library goes through five replaceable functions.
//
// Running out throws std::bad_alloc, the library's only exception. It is caught in each public
// call, in each callback entered from a C library, and in each step of one transfer.
//
// Whatever allocates through the global operator new is out of bounds: std::string, std::vector,
// std::function, std::make_shared and the like.
#pragma once

#include <concepts>
#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include <wexa/library.h>

namespace wexa {

struct memory_functions {
  wexa_malloc_callback malloc;
  wexa_free_callback free;
  wexa_realloc_callback realloc;
  wexa_strdup_callback strdup;
  wexa_calloc_callback calloc;
};

void install_memory_functions(const memory_functions& functions) noexcept;
void install_default_memory_functions() noexcept;

// For the C boundary only: these give null when memory runs out.
void* wexa_malloc(std::size_t size) noexcept;
void* wexa_calloc(std::size_t count, std::size_t size) noexcept;
void* wexa_realloc(void* block, std::size_t size) noexcept;
char* wexa_strdup(const char* text) noexcept;
void wexa_free(void* block) noexcept;

/// Room for `count` objects, or std::bad_alloc.
void* allocate(std::size_t count, std::size_t size);

template <class T>
struct allocator {
  using value_type = T;

  allocator() = default;
  template <class Other>
  allocator(const allocator<Other>&) noexcept {}

  T* allocate(std::size_t count) {
    return static_cast<T*>(wexa::allocate(count, sizeof(T))); // NOLINT(bugprone-sizeof-expression)
  }
  void deallocate(T* block, std::size_t) noexcept { wexa_free(block); }
  friend bool operator==(const allocator&, const allocator&) { return true; }
};

template <class T>
using vector = std::vector<T, allocator<T>>;

/// The base of every class that lives on the heap.
struct allocated {
  static void* operator new(std::size_t size) { return allocate(1, size); }
  static void operator delete(void* block) noexcept { wexa_free(block); }
};

template <std::derived_from<allocated> T, class... Args>
std::unique_ptr<T> make_owned(Args&&... args) {
  return std::make_unique<T>(std::forward<Args>(args)...);
}

template <class T, class... Args>
std::shared_ptr<T> make_counted(Args&&... args) {
  return std::allocate_shared<T>(allocator<T>(), std::forward<Args>(args)...);
}

/// A unique_ptr that can be destroyed where T is only declared. With it a record owns the state
/// that a higher layer keeps there, without including that layer.
template <class T>
class opaque_ptr {
public:
  opaque_ptr() = default;
  opaque_ptr(std::unique_ptr<T> owned) : object_(owned.release(), [](T* p) { delete p; }) {}

  T* get() const { return object_.get(); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() noexcept { object_.reset(); }

private:
  std::unique_ptr<T, void (*)(T*)> object_{nullptr, nullptr};
};

struct block_deleter {
  void operator()(void* block) const noexcept { wexa_free(block); }
};

/// Bytes that are not cleared first, for I/O.
class byte_buffer {
public:
  byte_buffer() = default;
  explicit byte_buffer(std::size_t size)
      : bytes_(static_cast<char*>(allocate(size, 1))), size_(size) {}

  std::size_t size() const { return bytes_ ? size_ : 0; }
  std::span<char> span() const { return {bytes_.get(), size()}; }

private:
  std::unique_ptr<char, block_deleter> bytes_;
  std::size_t size_ = 0;
};

/// What `work` returns, or `fallback` when memory runs out in it.
template <class Fallback, class Work>
auto catch_out_of_memory(Fallback fallback, Work&& work) noexcept -> decltype(work()) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return fallback;
  }
}

/// For clean-up, which must go on: whatever `work` had left to do is skipped.
template <class Work>
void ignore_out_of_memory(Work&& work) noexcept {
  try {
    static_cast<void>(work());
  } catch (const std::bad_alloc&) {
    return;
  }
}

} // namespace wexa
