// A first-in, first-out queue of bytes in chunks that are reused, so a steady stream allocates
// none.
#pragma once

#include <list>
#include <span>
#include <string_view>

#include "base/memory.h"

namespace wexa {

/// The limit is soft: writes always fit, and is_full() tells a producer when to hold back. Chunks
/// beyond the limit are freed as they drain.
class chunk_queue {
public:
  chunk_queue(std::size_t chunk_size, std::size_t max_chunks)
      : chunk_size_(chunk_size), max_chunks_(max_chunks) {}

  std::size_t chunk_size() const { return chunk_size_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool is_full() const;

  void write(std::string_view bytes);
  /// Free room at the end, never empty, for a producer to fill in place and then commit().
  std::span<char> prepare();
  void commit(std::size_t count);

  /// Moves bytes out, and gives their number.
  std::size_t read(std::span<char> buffer);
  /// The bytes of the first chunk, valid until the queue is next changed.
  std::string_view peek() const;
  /// Drops at most `count` bytes from the front.
  void skip(std::size_t count) noexcept;
  void reset() noexcept { skip(size_); }

private:
  struct chunk {
    byte_buffer bytes;
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  using chunk_list = std::list<chunk, allocator<chunk>>;

  chunk_list chunks_;
  chunk_list spares_;
  std::size_t chunk_size_;
  std::size_t max_chunks_;
  std::size_t size_ = 0;
};

} // namespace wexa
