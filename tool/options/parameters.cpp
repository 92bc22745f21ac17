#include "options/parameters.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "wexax/number.h"
#include "wexax/scan.h"

namespace tool {

param_result parse_long(long& out, const std::string& text, int base) {
  if (text.empty())
    return param_result::blank_argument;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, base);
  if (errno == ERANGE)
    return param_result::number_too_large;
  if (end == text.c_str() || *end)
    return param_result::bad_number;
  out = value;
  return param_result::ok;
}

param_result parse_nonnegative(long& out, const std::string& text, long max, int base) {
  long value = 0;
  if (const auto result = parse_long(value, text, base); failed(result))
    return result;
  if (value < 0)
    return param_result::negative_number;
  if (value > max)
    return param_result::number_too_large;
  out = value;
  return param_result::ok;
}

param_result parse_seconds_ms(long& out, const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const double seconds = std::strtod(text.c_str(), &end);
  if (errno == ERANGE || seconds > max_milliseconds / 1000.0)
    return param_result::number_too_large;
  if (end == text.c_str() || *end || std::isnan(seconds))
    return param_result::bad_number;
  if (seconds < 0)
    return param_result::negative_number;
  out = static_cast<long>(seconds * 1000);
  return param_result::ok;
}

param_result parse_offset(wexa_off_t& out, std::string_view text) {
  if (text.starts_with('-'))
    return param_result::negative_number;
  const auto number = wexax_parse_offset(text);
  if (number.status == wexax::parse_status::out_of_range)
    return param_result::number_too_large;
  if (!number || !number.rest.empty())
    return param_result::bad_number;
  out = number.value;
  return param_result::ok;
}

std::optional<port_range> parse_port_range(std::string_view text) {
  constexpr std::size_t max_last_port_length = 6;
  const auto first = wexax::take_number<std::uint16_t>(text);
  if (!first)
    return std::nullopt;
  text = wexax::trim_front(text);
  if (!wexax::consume(text, '-'))
    return port_range{*first, 1};

  // A dash promises the end of the range: without it the range is refused, not narrowed.
  text = wexax::trim_front(text);
  const auto word = wexax::take_until(text, " \t");
  const auto last = wexax::parse_number<std::uint16_t>(word);
  if (!last || word.size() > max_last_port_length || *last < *first)
    return std::nullopt;
  return port_range{*first, *last - *first + 1};
}

bool is_pkcs11_uri(std::string_view name) {
  return wexax::starts_with_ignoring_case(name, "pkcs11:");
}

certificate_argument split_certificate(std::string_view text) {
  if (text.empty())
    return {};
  if (is_pkcs11_uri(text))
    return {std::string(text)};
  std::string name;
  while (!text.empty() && !wexax::consume(text, ':')) {
    if (text.starts_with("\\:") || text.starts_with("\\\\"))
      text.remove_prefix(1);
    name += wexax::take(text, 1);
  }
  return {name, text.empty() ? std::nullopt : optional_text(text)};
}

std::string form_encode(std::string_view bytes) {
  const std::string encoded = url_encode(bytes);
  std::string text;
  text.reserve(encoded.size());
  for (std::string_view rest = encoded; !rest.empty();)
    text += wexax::consume(rest, "%20") ? "+" : wexax::take(rest, 1);
  return text;
}

} // namespace tool
