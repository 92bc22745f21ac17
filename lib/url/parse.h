// Takes a whole URL apart.
#pragma once

#include <string_view>

#include "url/url.h"

namespace wexa {

inline constexpr std::size_t max_scheme_length = 40;

/// The scheme of a URL without one, under WEXAUF_DEFAULT_SCHEME.
inline constexpr std::string_view default_scheme = "https";

constexpr bool is_scheme_character(char c) {
  return is_alnum(c) || contains("+-.", c);
}

/// Whether the flags let a URL go without a scheme.
constexpr bool scheme_is_optional(unsigned flags) {
  return (flags & (WEXAUF_GUESS_SCHEME | WEXAUF_DEFAULT_SCHEME)) != 0;
}

/// Fills an empty `url`, which is of no use after a failure.
WEXAUcode parse_url(std::string_view text, unsigned flags, WEXAU& url);

} // namespace wexa
