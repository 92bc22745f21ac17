// Configuration files, which hold one option on each line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/global_config.h"

namespace tool {

struct config_line {
  std::string_view option;
  optional_text parameter;
  bool has_more_words = false; ///< The parameter was probably meant to be quoted.
};

/// Gives nothing for an empty line or a comment.
std::optional<config_line> parse_config_line(std::string_view line);

enum class search_scope { home_only, also_xdg };

/// Looks for a dot file in the user's directories. In an XDG directory it goes without the dot.
optional_text config_find(std::string_view name, search_scope scope);

/// Applies a file, or with "-" standard input, up to its first bad line, which it reports.
/// Tells whether all of it was read and applied.
[[nodiscard]] bool config_parse(global_config& global, const std::string& path);

/// Applies the user's own file, if there is one. A fault in it does not stop the run.
void config_parse_default(global_config& global);

} // namespace tool
