#include "ftp/ranges.h"

#include <cstdint>

#include "wexax/number.h"

namespace wexa::ftp {
namespace {

/// A text without a number counts as 0.
std::optional<std::uint16_t> parse_port(std::string_view text) {
  const auto number = wexax_parse_offset(text);
  if (number.status == parse_status::out_of_range)
    return std::nullopt;
  return narrow<std::uint16_t>(number.value);
}

} // namespace

std::optional<byte_range> parse_byte_range(std::string_view text) {
  const auto first = wexax_parse_offset(text);
  const auto last =
      wexax_parse_offset(trim_front(first.rest, [](char c) { return is_blank(c) || c == '-'; }));
  if (first.status == parse_status::out_of_range || last.status == parse_status::out_of_range)
    return std::nullopt;

  if (first && !last)
    return byte_range{.start = first.value};
  if (last && !first)
    return byte_range{.start = -last.value, .length = last.value};
  if (first.value > last.value || last.value - first.value == max_offset)
    return std::nullopt;
  return byte_range{.start = first.value, .length = last.value - first.value + 1};
}

std::optional<port_choice> parse_port_choice(std::string_view text) {
  if (text.size() <= 1)
    return port_choice{};
  const auto [host, ports] = split_at_first(text, ':');
  const auto [first_text, last_text] = split_at_first(ports.value_or(""), '-');
  const auto first = parse_port(first_text);
  const auto last = parse_port(last_text.value_or(first_text));
  if (host.size() > max_port_host_length || !first || !last)
    return std::nullopt;
  return *last < *first ? port_choice{host} : port_choice{host, *first, *last};
}

} // namespace wexa::ftp
