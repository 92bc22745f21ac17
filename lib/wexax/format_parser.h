// Cuts a printf format into pieces. It runs at compile time too, where it checks the arguments.
#pragma once

#include <climits>
#include <optional>
#include <string_view>

#include "wexax/scan.h"

namespace wexax {

inline constexpr int max_format_arguments = 128;

enum class length_modifier { none, half, wide, very_wide, size, long_double };

/// What follows one "%". Arguments are numbered from 0.
struct format_directive {
  char conversion = 0;
  bool space = false;
  bool show_sign = false;
  bool left = false;
  bool alternate = false;
  bool zero_pad = false;
  length_modifier length = length_modifier::none;
  int width = 0;
  std::optional<int> precision; ///< A negative one counts as none.
  std::optional<int> width_argument;
  std::optional<int> precision_argument;
  int argument = 0;
};

/// Literal text, and the directive that follows it if one does.
struct format_segment {
  std::string_view text;
  std::optional<format_directive> directive;
};

class format_parser {
public:
  constexpr explicit format_parser(std::string_view format) : rest_(format) {}

  /// The next segment; nothing at the end and after a fault.
  constexpr std::optional<format_segment> next() {
    const auto start = rest_;
    while (!rest_.empty() && !failed_) {
      take_until(rest_, "%");
      const auto text = start.substr(0, start.size() - rest_.size());
      if (consume(rest_, "%%"))
        return format_segment{start.substr(0, text.size() + 1), std::nullopt};
      if (!consume(rest_, '%'))
        break;
      if (const auto directive = parse_directive(); directive && !failed_)
        return format_segment{text, directive};
    }
    if (failed_ || start.empty())
      return std::nullopt;
    return format_segment{start, std::nullopt};
  }

  constexpr bool failed() const { return failed_; }

private:
  /// Gives nothing for an unknown conversion, which stays literal text.
  constexpr std::optional<format_directive> parse_directive() {
    format_directive directive;
    const auto position = positional_.value_or(true) ? take_position() : std::nullopt;
    failed_ = positional_.value_or(false) && !position;
    positional_ = position.has_value();
    while (!rest_.empty() && parse_modifier(directive)) {
    }
    if (rest_.empty() || !contains("sSpncdiuoxXfeEgG", rest_.front()))
      return std::nullopt;
    directive.conversion = take(rest_, 1).front();
    if (!position) {
      for (auto* star : {&directive.width_argument, &directive.precision_argument})
        if (star->has_value())
          *star = next_argument_++;
    }
    directive.argument = position ? *position : next_argument_++;
    failed_ |= directive.argument >= max_format_arguments;
    return directive;
  }

  constexpr bool parse_modifier(format_directive& directive) {
    if (consume(rest_, '.'))
      parse_precision(directive);
    else if (consume(rest_, '*'))
      directive.width_argument = take_star_position();
    else if (parse_flag(directive, rest_.front()))
      rest_.remove_prefix(1);
    else if (is_digit(rest_.front()))
      directive.width = take_count();
    else
      return false;
    return true;
  }

  static constexpr bool parse_flag(format_directive& directive, char flag) {
    using enum length_modifier;
    auto& length = directive.length;
    // clang-format off
    switch (flag) {
    case ' ': directive.space = true; break;
    case '#': directive.alternate = true; break;
    case '+': directive.show_sign = true; break;
    case '-': directive.left = true; break;
    case '0': directive.zero_pad = true; break;
    case 'h': length = half; break;
    case 'l': length = length == wide || length == very_wide ? very_wide : wide; break;
    case 'O':
    case 'q': length = very_wide; break;
    case 'z': length = size; break;
    case 'L': length = long_double; break;
    default: return false;
    }
    // clang-format on
    return true;
  }

  constexpr void parse_precision(format_directive& directive) {
    if (consume(rest_, '*'))
      directive.precision_argument = take_star_position();
    else
      directive.precision = consume(rest_, '-') ? -take_count() : take_count();
    failed_ |= directive.precision && directive.precision_argument;
  }

  constexpr int take_count() {
    long long count = 0;
    for (const char digit : take_while(rest_, is_digit))
      count = std::min(count * 10 + (digit - '0'), INT_MAX + 1LL);
    failed_ |= count > INT_MAX;
    return failed_ ? 0 : static_cast<int>(count);
  }

  /// Takes an "N$".
  constexpr std::optional<int> take_position() {
    auto text = rest_;
    int number = 0;
    for (const char digit : take_while(text, is_digit))
      number = std::min(number * 10 + (digit - '0'), max_format_arguments + 1);
    if (number == 0 || number > max_format_arguments || !consume(text, '$'))
      return std::nullopt;
    rest_ = text;
    return number - 1;
  }

  /// Without positions the number is given out once the directive is known to be one.
  constexpr int take_star_position() {
    const auto position = *positional_ ? take_position() : 0;
    failed_ |= !position;
    return position.value_or(0);
  }

  std::string_view rest_;
  std::optional<bool> positional_; ///< The first directive decides for all.
  int next_argument_ = 0;
  bool failed_ = false;
};

} // namespace wexax
