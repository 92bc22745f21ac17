#include "wexax/number.h"

#include "wexax/scan.h"

wexax::parsed_offset wexax_parse_offset(std::string_view text, int base) {
  using namespace wexax;
  text = trim_front(text, is_blank);
  auto digits = text;
  consume(digits, '+');
  if (base == 16 && digits.size() > 2 && starts_with_ignoring_case(digits, "0x") &&
      is_hex_digit(digits[2]))
    digits.remove_prefix(2);

  wexa_off_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (error == std::errc::invalid_argument || digits.starts_with('-'))
    return {parse_status::no_number, 0, text};
  const auto status = error == std::errc{} ? parse_status::ok : parse_status::out_of_range;
  return {status, value, digits.substr(end - digits.data())};
}
