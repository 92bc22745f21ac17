// A byte buffer that grows up to a hard limit, for whatever a peer or a user can make long.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include <wexa/codes.h>

#include "wexax/format.h"

namespace wexax {

/// Holds at most `cap` - 1 bytes, which a NUL always follows. An append that would pass the limit
/// answers WEXAE_TOO_LARGE and leaves the buffer empty, never cut short.
template <class Allocator>
class basic_growbuf {
public:
  using string_type = std::basic_string<char, std::char_traits<char>, Allocator>;

  explicit basic_growbuf(std::size_t cap) : cap_(cap) {}

  WEXAcode append(std::string_view bytes) {
    if (bytes.size() >= cap_ - bytes_.size()) {
      free();
      return WEXAE_TOO_LARGE;
    }
    bytes_.append(bytes);
    return WEXAE_OK;
  }

  WEXAcode append(char byte) { return append({&byte, 1}); }

  /// A format_sink that appends, and leaves the outcome in `code`.
  auto sink(WEXAcode& code) {
    return [this, &code](std::string_view piece) {
      code = append(piece);
      return code ? 0 : piece.size();
    };
  }

  template <class... Args>
  WEXAcode printf(format_string<Args...> format, const Args&... args) {
    WEXAcode code = WEXAE_OK;
    format_to(sink(code), format, args...);
    return code;
  }

  /// Keeps the last `count` bytes, or all when there are fewer.
  void keep_tail(std::size_t count) { bytes_.erase(0, size() - std::min(count, size())); }
  /// Empties the buffer and keeps its storage.
  void clear() noexcept { bytes_.clear(); }
  /// Empties the buffer and releases its storage.
  void free() noexcept { string_type().swap(bytes_); }
  /// Moves the content out.
  string_type take() { return std::exchange(bytes_, {}); }

  std::string_view view() const { return bytes_; }
  const char* c_str() const { return bytes_.c_str(); }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }

private:
  string_type bytes_;
  std::size_t cap_;
};

/// The command's. The library has wexa::growbuf, on its own allocator.
using growbuf = basic_growbuf<std::allocator<char>>;

} // namespace wexax
