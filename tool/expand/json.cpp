#include "expand/json.h"

#include "wexax/format.h"
#include "wexax/scan.h"

namespace tool {
namespace {

struct byte_range {
  unsigned char low, high;

  bool holds(char c) const {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= low && byte <= high;
  }
};

struct utf8_form {
  byte_range first, second;
  std::size_t length;
};

constexpr byte_range continuation{0x80, 0xBF};

/// RFC 3629, section 4: no overlong forms, no surrogates, nothing above U+10FFFF.
constexpr utf8_form utf8_forms[] = {
    {{0xC2, 0xDF}, continuation, 2}, {{0xE0, 0xE0}, {0xA0, 0xBF}, 3},
    {{0xE1, 0xEC}, continuation, 3}, {{0xED, 0xED}, {0x80, 0x9F}, 3},
    {{0xEE, 0xEF}, continuation, 3}, {{0xF0, 0xF0}, {0x90, 0xBF}, 4},
    {{0xF1, 0xF3}, continuation, 4}, {{0xF4, 0xF4}, {0x80, 0x8F}, 4},
};

/// The length of the character at the front of `text`, or 0 when it is ill-formed.
std::size_t character_length(std::string_view text) {
  if (wexax::is_ascii(text[0]))
    return 1;
  for (const auto& form : utf8_forms)
    if (text.size() >= form.length && form.first.holds(text[0]) && form.second.holds(text[1]) &&
        std::ranges::all_of(text.substr(2, form.length - 2),
                            [](char c) { return continuation.holds(c); }))
      return form.length;
  return 0;
}

void append_code_point(std::string& quoted, char byte) {
  wexax::append_format(quoted, "\\u%04x", static_cast<unsigned char>(byte));
}

void append_quoted(std::string& quoted, std::string_view text) {
  constexpr std::string_view escaped = "\b\t\n\f\r\"\\";
  constexpr std::string_view letters = "btnfr\"\\";
  for (const char c : text) {
    if (const auto which = escaped.find(c); which != escaped.npos)
      quoted.append({'\\', letters[which]});
    else if (wexax::is_control(c))
      append_code_point(quoted, c);
    else
      quoted += c;
  }
}

} // namespace

std::string json_quote(std::string_view text) {
  std::string quoted;
  append_quoted(quoted, text);
  return quoted;
}

std::string json_string(std::string_view text) {
  std::string quoted = "\"";
  while (!text.empty()) {
    if (const auto length = character_length(text))
      append_quoted(quoted, wexax::take(text, length));
    else
      append_code_point(quoted, wexax::take(text, 1).front());
  }
  return quoted + '"';
}

} // namespace tool
