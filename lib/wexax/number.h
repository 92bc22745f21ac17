// Reading numbers from text, and moving them between integer types.
#pragma once

#include <charconv>
#include <climits>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include <sys/time.h>

#include <wexa/types.h>

#include "wexax/ascii.h"

namespace wexax {

inline constexpr wexa_off_t max_offset = std::numeric_limits<wexa_off_t>::max();

enum class parse_status { ok, out_of_range, no_number };

struct parsed_offset {
  parse_status status;
  wexa_off_t value;      ///< 0 unless the status is ok.
  std::string_view rest; ///< What follows the number.

  explicit operator bool() const { return status == parse_status::ok; }
};

/// Takes the digits at the front of `text`. Gives nothing, and takes nothing, when there are none
/// or their value does not fit. There is no sign and no white space.
template <class Integer>
std::optional<Integer> take_number(std::string_view& text, int base = 10) {
  Integer value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc{} || text.front() == '-')
    return std::nullopt;
  text.remove_prefix(end - text.data());
  return value;
}

/// The same for a text that must be digits and nothing else.
template <class Integer>
std::optional<Integer> parse_number(std::string_view text, int base = 10) {
  const auto value = take_number<Integer>(text, base);
  return text.empty() ? value : std::nullopt;
}

/// The value in another type, or nothing when it does not fit.
template <class To, class From>
constexpr std::optional<To> narrow(From value) {
  return std::in_range<To>(value) ? std::optional(static_cast<To>(value)) : std::nullopt;
}

/// The nearest value of another type: for lengths and waits that may be served in pieces.
template <class To, class From>
constexpr To saturate(From value) {
  using limits = std::numeric_limits<To>;
  return narrow<To>(value).value_or(std::cmp_less(value, 0) ? limits::min() : limits::max());
}

} // namespace wexax

/// Reads an offset after any blanks and tabs. Takes a "+", and in base 16 a "0x", but no "-".
wexax::parsed_offset wexax_parse_offset(std::string_view text, int base = 10);

constexpr long long wexax_timeval_to_ms(const timeval& time) {
  return time.tv_sec * 1000LL + time.tv_usec / 1000;
}
