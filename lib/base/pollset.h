// The few sockets that one transfer waits on, and in which directions.
#pragma once

#include <array>
#include <cstddef>

#include <wexa/multi.h>

namespace wexa {

/// The values are those that the socket callback gets.
enum class io_direction : unsigned char {
  none = 0,
  in = WEXA_WATCH_IN,
  out = WEXA_WATCH_OUT,
  both = WEXA_WATCH_BOTH
};

constexpr io_direction directions(bool in, bool out) {
  return io_direction((in ? WEXA_WATCH_IN : 0) | (out ? WEXA_WATCH_OUT : 0));
}
constexpr bool wants_in(io_direction d) {
  return d == io_direction::in || d == io_direction::both;
}
constexpr bool wants_out(io_direction d) {
  return d == io_direction::out || d == io_direction::both;
}

/// Keeps the order of insertion. WEXA_NO_SOCKET, and any socket beyond the capacity, is ignored.
class pollset {
public:
  static constexpr std::size_t capacity = 5;

  struct entry {
    wexa_socket_t socket;
    io_direction wanted; ///< Never none.
  };

  /// Adds to the socket's directions.
  void add(wexa_socket_t socket, io_direction wanted);
  /// Replaces the socket's directions; none removes it.
  void set(wexa_socket_t socket, io_direction wanted);
  io_direction wanted(wexa_socket_t socket) const;

  void reset() { size_ = 0; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const entry* begin() const { return entries_.data(); }
  const entry* end() const { return begin() + size_; }

private:
  std::array<entry, capacity> entries_{};
  std::size_t size_ = 0;
};

} // namespace wexa
