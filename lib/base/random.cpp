#include "base/random.h"

#include <array>
#include <bit>
#include <string_view>

namespace wexa {

WEXAcode rand_u32(random_source source, std::uint32_t& value) {
  std::array<char, sizeof value> bytes{};
  const auto code = source(bytes);
  value = std::bit_cast<std::uint32_t>(bytes);
  return code;
}

WEXAcode rand_alnum(random_source source, std::span<char> text) {
  constexpr std::string_view symbols =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // The values from here up would favour the first symbols.
  constexpr auto unbiased_limit = UINT32_MAX - UINT32_MAX % symbols.size();
  for (char& symbol : text) {
    std::uint32_t value = 0;
    do {
      if (const auto code = rand_u32(source, value))
        return code;
    } while (value >= unbiased_limit);
    symbol = symbols[value % symbols.size()];
  }
  return WEXAE_OK;
}

} // namespace wexa
