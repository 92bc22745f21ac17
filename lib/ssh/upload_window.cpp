/*
 * Stores upload pieces and keeps handing the unacknowledged bytes to the write function; a piece
 * counts as sent once a blocked write leaves at most capacity waiting or, with drain, when nothing
 * is left.
 */
#include "ssh/upload_window.h"

#include <algorithm>

namespace wexa {

io_result upload_window::send(std::string_view bytes, bool drain, write_function write) {
  // A nonzero uncounted_ means that the caller is offering bytes already stored, so they must not
  // be appended again.
  if (uncounted_ == 0) {
    if (acknowledged_ >= unacknowledged().size())
      bytes_.erase(0, std::exchange(acknowledged_, 0));
    bytes_ += bytes;
    uncounted_ = bytes.size();
  }
  while (!unacknowledged().empty()) {
    const auto written = write(unacknowledged());
    if (written.would_block() && !drain && unacknowledged().size() <= capacity)
      break;
    if (written.code)
      return written;
    acknowledged_ += written.count;
  }
  const auto count = std::min(uncounted_, bytes.size());
  uncounted_ -= count;
  return io_result::moved(count);
}

} // namespace wexa
