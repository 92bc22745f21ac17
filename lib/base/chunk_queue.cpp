/*
 * Bytes enter at the last chunk through prepare and commit and leave at the first through peek and
 * skip; write and read are loops over those pairs. size_ counts the unread bytes of all chunks,
 * and in each chunk they lie from begin up to end. A drained chunk can move to spares_, where
 * prepare looks before it allocates.
 */
#include "base/chunk_queue.h"

#include <algorithm>

namespace wexa {

bool chunk_queue::is_full() const {
  // At exactly the limit, the queue is full only once its last chunk has no room left at the end.
  if (chunks_.size() != max_chunks_)
    return chunks_.size() > max_chunks_;
  return chunks_.back().end == chunk_size_;
}

void chunk_queue::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto room = prepare();
    const auto count = bytes.copy(room.data(), room.size());
    commit(count);
    bytes.remove_prefix(count);
  }
}

std::span<char> chunk_queue::prepare() {
  if (chunks_.empty() || chunks_.back().end == chunk_size_) {
    if (spares_.empty())
      spares_.push_back({byte_buffer(chunk_size_)});
    chunks_.splice(chunks_.end(), spares_, spares_.begin());
  }
  return chunks_.back().bytes.span().subspan(chunks_.back().end);
}

void chunk_queue::commit(std::size_t count) {
  // A producer may have emptied the queue before it found that it has nothing to add.
  if (count == 0)
    return;
  chunks_.back().end += count;
  size_ += count;
}

std::size_t chunk_queue::read(std::span<char> buffer) {
  std::size_t total = 0;
  while (total < buffer.size() && !empty()) {
    const auto count = peek().copy(buffer.data() + total, buffer.size() - total);
    skip(count);
    total += count;
  }
  return total;
}

std::string_view chunk_queue::peek() const {
  if (empty())
    return {};
  const chunk& first = chunks_.front();
  return {first.bytes.span().data() + first.begin, first.end - first.begin};
}

void chunk_queue::skip(std::size_t count) noexcept {
  while (count > 0 && !empty()) {
    chunk& first = chunks_.front();
    const auto dropped = std::min(count, first.end - first.begin);
    first.begin += dropped;
    size_ -= dropped;
    count -= dropped;
    if (first.begin < first.end)
      return;
    first.begin = first.end = 0;
    // The drained chunk is still counted here: with a limit of 2 and no spares, the first of 3
    // chunks is freed and the first of 2 is kept.
    if (chunks_.size() + spares_.size() > max_chunks_)
      chunks_.pop_front();
    else
      spares_.splice(spares_.end(), chunks_, chunks_.begin());
  }
}

} // namespace wexa
