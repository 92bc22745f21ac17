#include "http/status_line.h"

#include <algorithm>
#include <optional>

#include "base/text.h"
#include "wexax/number.h"

namespace wexa {
namespace {

constexpr std::string_view protocol_prefix = "HTTP/";

bool agrees_with(std::string_view start, std::string_view prefix) {
  return starts_with_ignoring_case(start, prefix.substr(0, start.size()));
}

bool agrees_with_alias(std::string_view start, slist_view aliases) {
  return std::ranges::any_of(aliases, [&](auto alias) { return agrees_with(start, alias); });
}

/// The code in what follows the version: a blank, three digits and white space.
std::optional<int> parse_code(std::string_view text) {
  constexpr std::size_t digits = 3;
  if (text.size() < digits + 2 || !is_blank(text.front()) || !is_space(text[digits + 1]))
    return std::nullopt;
  return parse_number<int>(text.substr(1, digits));
}

/// Reads what follows "HTTP/".
status_line parse_version_and_code(std::string_view text) {
  const auto major = take(text, 1);
  if (major == "1") {
    const auto minor = take(text, 2);
    const auto code = minor == ".0" || minor == ".1" ? parse_code(text) : std::nullopt;
    if (!code)
      return {status_line::bad_subversion};
    return {status_line::parsed, minor == ".0" ? http_1_0 : http_1_1, *code};
  }
  if (major != "2" && major != "3")
    return {status_line::bad_version};
  const auto code = parse_code(text);
  if (!code)
    return {status_line::unrecognized};
  return {status_line::parsed, (major.front() - '0') * 10, *code};
}

/// A line that only looks like a status line passes for a success, unless it names an error.
int code_of_odd_line(std::string_view line) {
  take_until(line, " \t");
  const auto code = parse_code(line);
  return code >= http_status::first_error ? *code : http_status::ok;
}

} // namespace

prefix_match http_status_prefix(std::string_view start, slist_view aliases) {
  if (!agrees_with_alias(start, aliases) && !agrees_with(start, protocol_prefix))
    return prefix_match::bad;
  return start.size() >= protocol_prefix.size() ? prefix_match::done : prefix_match::unknown;
}

status_line parse_status_line(std::string_view line, slist_view aliases) {
  if (auto rest = trim_front(line, is_blank); consume(rest, protocol_prefix)) {
    const auto status = parse_version_and_code(rest);
    if (status.outcome != status_line::unrecognized)
      return status;
  }
  if (http_status_prefix(line, aliases) != prefix_match::done)
    return {status_line::unrecognized};
  return {status_line::parsed, http_1_0,
          agrees_with_alias(line, aliases) ? http_status::ok : code_of_odd_line(line)};
}

} // namespace wexa
