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

/// Encodes only what cannot stand in a URL at all: spaces and bytes beyond ASCII. A space becomes
/// "+" when `in_query`, and after a "?".
string encode_leniently(std::string_view text, bool in_query = false);

/// Whether the text starts with "%" and two hexadecimal digits.
constexpr bool starts_with_escape(std::string_view text) {
  return text.size() >= 3 && text[0] == '%' && is_hex_digit(text[1]) && is_hex_digit(text[2]);
}

/// The bytes that must not be in a decoded text.
enum class refuse { nothing, nul, control };

/// Gives nothing when the result would hold a refused byte. A stray "%" is kept.
optional_text percent_decode(std::string_view text, refuse refused);

} // namespace wexa
