// Percent-encoding and percent-decoding.
#pragma once

#include <optional>
#include <string_view>

#include "base/text.h"

namespace wexa {

constexpr bool is_unreserved(char c) {
  return is_alnum(c) || contains("-._~", c);
}

enum class hex_case { lower, upper };

/// Appends `byte` as "%XX".
void append_escaped(string& text, char byte, hex_case letters);

/// Encodes every byte that is not unreserved.
string percent_encode(std::string_view text);

/// The bytes that must not be in a decoded text.
enum class refuse { nothing, nul, control };

/// Gives nothing when the result would hold a refused byte. A stray "%" is kept.
optional_text percent_decode(std::string_view text, refuse refused);

} // namespace wexa
