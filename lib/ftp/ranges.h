// The two options whose text is a range: the bytes to download, and the ports of active mode.
#pragma once

#include <optional>
#include <string_view>

#include "transfer/settings.h"

namespace wexa::ftp {

struct byte_range {
  wexa_off_t start = 0; ///< Negative: counted from the end.
  wexa_off_t length = unknown_size;

  bool operator==(const byte_range&) const = default;
};

/// "first-last", "first-" or "-count".
std::optional<byte_range> parse_byte_range(std::string_view text);

struct port_choice {
  std::string_view host; ///< Empty: the local end of the control connection.
  int first_port = 0;    ///< 0: any.
  int last_port = 0;

  bool operator==(const port_choice&) const = default;
};

inline constexpr std::size_t max_port_host_length = 49;

/// "[host][:first[-last]]"; a single character, by custom "-", chooses nothing.
std::optional<port_choice> parse_port_choice(std::string_view text);

} // namespace wexa::ftp
