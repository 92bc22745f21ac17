/*
 * Converts between bytes and Base64 symbols by shifting them through a 32-bit word, three bytes to
 * four symbols. Encoding handles one group per call, decoding a whole text.
 */
#include "wexax/base64.h"

#include <cstdint>

#include "wexax/scan.h"

namespace wexax {
namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char padding = '=';

} // namespace

std::array<char, 4> b64_encode_group(std::string_view bytes) {
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < 3; ++i)
    bits = bits << 8 | (i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0);
  std::array<char, 4> group;
  // n bytes fill n + 1 symbols: the single byte "M" (0x4d) gives "TQ==".
  for (std::size_t i = 0; i < group.size(); ++i)
    group[i] = i <= bytes.size() ? alphabet[bits >> (18 - 6 * i) & 0x3f] : padding;
  return group;
}

std::optional<std::size_t> b64_decode(std::string_view text, std::span<char> out) {
  const auto symbols = trim_back(text, [](char c) { return c == padding; });
  // Only trailing padding is trimmed, so a '=' further in fails the alphabet lookup below.
  if (text.empty() || text.size() % 4 != 0 || text.size() - symbols.size() > 2)
    return std::nullopt;

  std::size_t length = 0;
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (const char symbol : symbols) {
    const auto value = alphabet.find(symbol);
    if (value == alphabet.npos)
      return std::nullopt;
    bits = bits << 6 | static_cast<std::uint32_t>(value);
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      // Bits already written stay above the new byte; the cast cuts them off.
      out[length++] = static_cast<char>(bits >> bit_count);
    }
  }
  return length;
}

} // namespace wexax
