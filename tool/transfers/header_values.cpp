/*
 * Picks single values out of header lines and cuts the file name of a Content-Disposition value
 * down to its last path component. etag_value and disposition_value return views into the caller's
 * line, so their results must not outlive it.
 */
#include "transfers/header_values.h"

#include <algorithm>

#include "wexax/scan.h"

namespace tool {
namespace {

std::optional<std::string_view> value_after(std::string_view label, std::string_view line) {
  if (!wexax::starts_with_ignoring_case(line, label) || line.size() == label.size())
    return std::nullopt;
  return line.substr(label.size());
}

std::string file_name_at(std::string_view text) {
  const bool quoted = text.starts_with('"') || text.starts_with('\'');
  const std::string_view end = quoted ? wexax::take(text, 1) : ";";
  std::string_view name = wexax::take_until(text, end);
  // Without a separator, npos + 1 is 0 and nothing is cut; "dir/" leaves an empty name.
  name.remove_prefix(name.find_last_of("/\\") + 1);
  // The length 3 is spelled out because the NUL would otherwise end the literal.
  std::string file_name(wexax::take_until(name, {"\r\n\0", 3}));
  // Neither the file system nor a later message that names the file may meet a control byte.
  std::ranges::replace_if(file_name, wexax::is_control_or_delete, '_');
  return file_name;
}

} // namespace

std::string_view etag_value(std::string_view line) {
  return line.ends_with('\n') ? wexax::trim(value_after("ETag:", line).value_or("")) : "";
}

std::optional<std::string_view> disposition_value(std::string_view line) {
  return value_after("Content-Disposition:", line);
}

std::string disposition_file_name(std::string_view value) {
  while (!value.empty()) {
    // With "attachment; filename=a.txt" the first round fails and skips to the semicolon, and the
    // second matches.
    wexax::take_while(value, [](char c) { return !wexax::is_alpha(c); });
    if (wexax::consume(value, "filename="))
      return file_name_at(value);
    wexax::take_until(value, ";");
  }
  return {};
}

} // namespace tool
