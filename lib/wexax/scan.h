// Small steps for parsers. Those that take the text by reference move it past what they read.
#pragma once

#include <algorithm>
#include <optional>
#include <string_view>

#include "wexax/ascii.h"

namespace wexax {

constexpr bool contains(std::string_view text, char c) {
  return text.find(c) != text.npos;
}

constexpr bool contains(std::string_view text, std::string_view piece) {
  return text.find(piece) != text.npos;
}

/// Whether a CR or an LF would end the line that the text is meant to stay on.
constexpr bool has_line_end(std::string_view text) {
  return text.find_first_of("\r\n") != text.npos;
}

/// Takes at most `count` bytes.
constexpr std::string_view take(std::string_view& text, std::size_t count) {
  const auto taken = text.substr(0, count);
  text.remove_prefix(taken.size());
  return taken;
}

template <class Predicate>
constexpr std::string_view take_while(std::string_view& text, Predicate matches) {
  return take(text, std::ranges::find_if_not(text, matches) - text.begin());
}

/// Takes what stands before the first of `stops`, or everything.
constexpr std::string_view take_until(std::string_view& text, std::string_view stops) {
  return take(text, text.find_first_of(stops));
}

/// Skips `prefix` if the text starts with it, and tells whether it did.
constexpr bool consume(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix))
    return false;
  text.remove_prefix(prefix.size());
  return true;
}

constexpr bool consume(std::string_view& text, char c) {
  return consume(text, {&c, 1});
}

constexpr std::string_view trim_front(std::string_view text, bool (*matches)(char) = is_space) {
  take_while(text, matches);
  return text;
}

constexpr std::string_view trim_back(std::string_view text, bool (*matches)(char) = is_space) {
  while (!text.empty() && matches(text.back()))
    text.remove_suffix(1);
  return text;
}

constexpr std::string_view trim(std::string_view text, bool (*matches)(char) = is_space) {
  return trim_back(trim_front(text, matches), matches);
}

struct split_text {
  std::string_view before;
  std::optional<std::string_view> after; ///< Absent when there is no separator.
};

constexpr split_text split_at_first(std::string_view text, char separator) {
  const auto position = text.find(separator);
  if (position == text.npos)
    return {text, std::nullopt};
  return {text.substr(0, position), text.substr(position + 1)};
}

} // namespace wexax
