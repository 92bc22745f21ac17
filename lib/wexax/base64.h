// Base64 with the standard alphabet and padding (RFC 4648), into either kind of string.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace wexax {

/// Encodes one to three bytes, with padding.
std::array<char, 4> b64_encode_group(std::string_view bytes);

/// Decodes into `out`, which has room for three bytes for every four of `text`, and gives the
/// length. Gives nothing for a text that is empty or malformed; white space is malformed.
std::optional<std::size_t> b64_decode(std::string_view text, std::span<char> out);

template <class String>
String b64_from_bytes(std::string_view bytes) {
  String text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t done = 0; done < bytes.size(); done += 3) {
    const auto group = b64_encode_group(bytes.substr(done, 3));
    text.append(group.data(), group.size());
  }
  return text;
}

template <class String>
std::optional<String> b64_to_bytes(std::string_view text) {
  String bytes(text.size() / 4 * 3, '\0');
  const auto length = b64_decode(text, bytes);
  if (!length)
    return std::nullopt;
  bytes.resize(*length);
  return bytes;
}

} // namespace wexax
