/*
 * Cuts values out of header text as views, so a result lasts no longer than the text it was given.
 */
#include "http/fields.h"

#include <algorithm>

#include "base/date.h"
#include "base/text.h"

namespace wexa {

std::string_view http_header_value(std::string_view line) {
  auto value = trim_front(split_at_first(line, ':').after.value_or(""));
  return trim_back(take_until(value, "\r\n"));
}

bool http_value_has_token(std::string_view value, std::string_view token) {
  for (; value.size() >= token.size(); value.remove_prefix(1))
    if (starts_with_ignoring_case(value, token))
      return true;
  return false;
}

parsed_offset parse_content_length(std::string_view value) {
  const auto first = wexax_parse_offset(value);
  if (!first)
    return first;
  // "42,42" gives 42. "42,43", a missing comma or a trailing one gives no number, since a body
  // cannot have two lengths.
  for (auto rest = trim_front(first.rest); !rest.empty();) {
    const bool listed = consume(rest, ',');
    const auto again = wexax_parse_offset(rest);
    if (!listed || !again || again.value != first.value)
      return {parse_status::no_number, 0, rest};
    rest = trim_front(again.rest);
  }
  return first;
}

parsed_offset parse_range_start(std::string_view value) {
  take_until(value, "0123456789*");
  return wexax_parse_offset(value);
}

parsed_offset parse_range_length(std::string_view value) {
  const auto slash = value.find('/');
  if (slash == std::string_view::npos)
    return {parse_status::no_number, 0, value};
  return wexax_parse_offset(value.substr(slash + 1));
}

seconds parse_retry_after(std::string_view value, std::time_t now) {
  if (const auto number = wexax_parse_offset(value); number.value != 0)
    return seconds(number.value);
  // The maximum turns an unreadable or past date into a wait of 0.
  return seconds(std::max(date_parse(value).value_or(now), now) - now);
}

} // namespace wexa
