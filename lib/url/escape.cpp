/*
 * Converts between raw bytes and their "%XX" form, one byte at a time and without regard to
 * character encodings. The strict and the lenient encoder differ in which bytes they pass on to
 * append_escaped().
 */
#include "url/escape.h"

namespace wexa {

void append_escaped(string& text, char byte, hex_case letters) {
  const std::string_view digits =
      letters == hex_case::upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // A plain char may be negative, which would make the shifted value a bad index into `digits`.
  const auto value = static_cast<unsigned char>(byte);
  text += {'%', digits[value >> 4], digits[value & 0xf]};
}

string percent_encode(std::string_view text) {
  string encoded;
  encoded.reserve(text.size());
  for (const char byte : text) {
    if (is_unreserved(byte))
      encoded += byte;
    else
      append_escaped(encoded, byte, hex_case::upper);
  }
  return encoded;
}

string encode_leniently(std::string_view text, bool in_query) {
  string encoded;
  encoded.reserve(text.size());
  for (const char byte : text) {
    // Once set, this stays set: "a b?c d" becomes "a%20b?c+d".
    in_query |= byte == '?';
    if (byte == ' ' && in_query)
      encoded += '+';
    else if (byte == ' ' || !is_ascii(byte))
      append_escaped(encoded, byte, hex_case::lower);
    else
      encoded += byte;
  }
  return encoded;
}

optional_text percent_decode(std::string_view text, refuse refused) {
  string decoded;
  decoded.reserve(text.size());
  while (!text.empty()) {
    const auto piece = take(text, starts_with_escape(text) ? 3 : 1);
    const char byte = piece.size() == 1
                          ? piece[0]
                          : static_cast<char>(hex_value(piece[1]) << 4 | hex_value(piece[2]));
    // The test covers bytes that stood unescaped in the text as well as decoded ones.
    if ((refused == refuse::control && is_control(byte)) || (refused == refuse::nul && !byte))
      return std::nullopt;
    decoded += byte;
  }
  return decoded;
}

} // namespace wexa
