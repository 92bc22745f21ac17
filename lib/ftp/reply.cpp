#include "ftp/reply.h"

#include <array>
#include <cstdint>

#include "base/date.h"
#include "wexax/number.h"

namespace wexa::ftp {
namespace {

constexpr std::size_t code_digits = 3;

bool is_line_break(char c) {
  return c == '\r' || c == '\n';
}

std::string_view trailing_digits(std::string_view text) {
  return text.substr(trim_back(text, is_digit).size());
}

std::optional<endpoint> parse_six_numbers(std::string_view text) {
  std::array<std::uint8_t, 6> numbers{};
  for (auto& number : numbers) {
    if (&number != numbers.data() && !consume(text, ','))
      return std::nullopt;
    const auto value = take_number<std::uint8_t>(text);
    if (!value)
      return std::nullopt;
    number = *value;
  }
  const auto [a, b, c, d, port_high, port_low] = numbers;
  return endpoint{ip_text("%u.%u.%u.%u", a, b, c, d), port_high << CHAR_BIT | port_low};
}

} // namespace

reply reply::from_line(std::string_view line) {
  const auto code = parse_number<int>(take(line, code_digits));
  if (!code || !consume(line, ' '))
    return {};
  return {*code, trim_back(line, is_line_break)};
}

WEXAcode reply_buffer::append(std::string_view bytes) {
  bytes_.keep_tail(bytes_.size() - std::exchange(taken_, 0));
  return bytes_.append(bytes);
}

std::optional<std::string_view> reply_buffer::take_line() {
  const auto rest = unread();
  const auto end = rest.find('\n');
  if (end == rest.npos)
    return std::nullopt;
  taken_ += end + 1;
  return rest.substr(0, end + 1);
}

optional_text parse_directory(std::string_view text) {
  text = split_at_first(text, '\0').before;
  take_until(text, "\"");
  consume(text, '"');

  string directory;
  for (;;) {
    directory += take_until(text, "\"");
    if (!consume(text, '"'))
      return std::nullopt;
    if (!consume(text, '"'))
      break;
    directory += '"';
  }
  if (directory.empty() || std::ranges::any_of(directory, is_line_break))
    return std::nullopt;
  return directory;
}

std::string_view parse_system_name(std::string_view text) {
  text = trim_front(text, is_blank);
  return take_until(text, " ");
}

std::optional<wexa_off_t> parse_size(std::string_view text) {
  const auto words = trim_back(split_at_first(text, '\r').before, is_blank);
  const auto digits = trailing_digits(words);
  // A sign or a letter against the digits makes them something other than a size.
  const auto before = trim_back(words, is_digit);
  if (digits.empty() || !(before.empty() || is_blank(before.back())))
    return std::nullopt;
  return parse_number<wexa_off_t>(digits);
}

std::optional<wexa_off_t> parse_announced_size(std::string_view text) {
  const auto unit = text.find(" bytes");
  if (unit == text.npos)
    return std::nullopt;
  const auto before = text.substr(0, unit);
  if (!trim_back(before, is_digit).ends_with('('))
    return std::nullopt;
  return parse_number<wexa_off_t>(trailing_digits(before));
}

std::optional<std::time_t> parse_modification_time(std::string_view text) {
  constexpr std::string_view date_form = "YYYYMMDD";
  constexpr std::string_view time_form = "hhmmss";
  auto digits = take_while(text, is_digit);
  const auto date = take(digits, date_form.size());
  if (digits.size() < time_form.size())
    return std::nullopt;
  return date_parse(fixed_text<sizeof "YYYYMMDD hh:mm:ss GMT">(
      "%s %s:%s:%s GMT", date, digits.substr(0, 2), digits.substr(2, 2), digits.substr(4, 2)));
}

epsv_port parse_epsv(std::string_view text) {
  take_until(text, "(");
  if (!consume(text, '(') || text.empty())
    return {epsv_port::malformed};
  const char separator = text.front();
  const std::array opening{separator, separator, separator};
  if (!consume(text, {opening.data(), opening.size()}))
    return {epsv_port::malformed};

  const auto digits = take_while(text, is_digit);
  if (digits.empty() || !consume(text, separator))
    return {epsv_port::malformed};
  const auto port = parse_number<std::uint16_t>(digits);
  return port ? epsv_port{epsv_port::ok, *port} : epsv_port{epsv_port::too_large};
}

std::optional<endpoint> parse_pasv(std::string_view text) {
  // Looking for the first comma keeps a long run of digits from being read once for each of them.
  constexpr std::string_view longest_start = "255,";
  for (; !text.empty(); text.remove_prefix(1)) {
    if (!contains(text.substr(0, longest_start.size()), ','))
      continue;
    if (const auto found = parse_six_numbers(text))
      return found;
  }
  return std::nullopt;
}

} // namespace wexa::ftp
