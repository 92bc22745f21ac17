// The bytes of an SFTP upload that the server has yet to acknowledge.
#pragma once

#include <string_view>

#include "base/codes.h"
#include "base/text.h"
#include "wexax/function_ref.h"

namespace wexa {

/// libssh2 sends ahead only as far as it is handed bytes, and wants all of them handed over again
/// until they are acknowledged. Keeping them here lets the sender go on to its next piece.
class upload_window {
public:
  /// The most that may be unacknowledged when a piece counts as sent.
  static constexpr std::size_t capacity = 512 * 1024;

  /// Takes all that is unacknowledged, and gives how many of those bytes now are.
  using write_function = function_ref<io_result(std::string_view)>;

  /// Bytes that did not count as sent must be offered again. With `drain` they count only once
  /// everything is acknowledged, and a piece may be empty.
  io_result send(std::string_view bytes, bool drain, write_function write);

private:
  std::string_view unacknowledged() const { return std::string_view(bytes_).substr(acknowledged_); }

  string bytes_;
  std::size_t acknowledged_ = 0; ///< At the front of bytes_.
  std::size_t uncounted_ = 0;    ///< At the back of bytes_.
};

} // namespace wexa
