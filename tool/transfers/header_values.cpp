#include "transfers/header_values.h"

#include "wexax/scan.h"

namespace tool {
namespace {

std::optional<std::string_view> value_after(std::string_view label, std::string_view line) {
  if (!wexax::starts_with_ignoring_case(line, label) || line.size() == label.size())
    return std::nullopt;
  return line.substr(label.size());
}

std::string_view file_name_at(std::string_view text) {
  const bool quoted = text.starts_with('"') || text.starts_with('\'');
  const std::string_view end = quoted ? wexax::take(text, 1) : ";";
  std::string_view name = wexax::take_until(text, end);
  name.remove_prefix(name.find_last_of("/\\") + 1);
  return wexax::take_until(name, {"\r\n\0", 3});
}

} // namespace

std::string_view etag_value(std::string_view line) {
  return line.ends_with('\n') ? wexax::trim(value_after("ETag:", line).value_or("")) : "";
}

std::optional<std::string_view> disposition_value(std::string_view line) {
  return value_after("Content-Disposition:", line);
}

std::string_view disposition_file_name(std::string_view value) {
  while (!value.empty()) {
    wexax::take_while(value, [](char c) { return !wexax::is_alpha(c); });
    if (wexax::consume(value, "filename="))
      return file_name_at(value);
    wexax::take_until(value, ";");
  }
  return {};
}

} // namespace tool
