#include "base/pollset.h"

#include <algorithm>

namespace wexa {

void pollset::add(wexa_socket_t socket, io_direction added) {
  const auto old = wanted(socket);
  set(socket, directions(wants_in(old) || wants_in(added), wants_out(old) || wants_out(added)));
}

void pollset::set(wexa_socket_t socket, io_direction direction) {
  auto* const last = entries_.data() + size_;
  auto* const found = std::ranges::find(entries_.data(), last, socket, &entry::socket);
  if (found == last) {
    if (socket >= 0 && direction != io_direction::none && size_ < capacity)
      entries_[size_++] = {socket, direction};
  } else if (direction == io_direction::none) {
    std::move(found + 1, last, found);
    --size_;
  } else {
    found->wanted = direction;
  }
}

io_direction pollset::wanted(wexa_socket_t socket) const {
  const auto* found = std::ranges::find(*this, socket, &entry::socket);
  return found == end() ? io_direction::none : found->wanted;
}

} // namespace wexa
