// A URL's path, as the directories to enter and the file to name in commands.
#pragma once

#include <optional>
#include <string_view>

#include "base/text.h"
#include "transfer/settings.h"

namespace wexa::ftp {

enum class url_type { ascii, directory, binary };

/// Cuts a ";type=" suffix off `path`, and tells what it asked for.
std::optional<url_type> take_type_suffix(std::string_view& path);

struct remote_path {
  /// `decoded` is relative to the login's directory, unless it starts with a slash.
  static remote_path split(std::string_view decoded, ftp_file_method method);

  bool starts_at_root() const { return !dirs.empty() && dirs.front().starts_with('/'); }

  vector<string> dirs;  ///< One for each CWD.
  optional_text file;   ///< Nothing for a directory.
  string list_argument; ///< The directory, when no CWD leads there.
  /// Where `dirs` lead, for comparing; empty for the login's directory. Nothing when the commands
  /// name an absolute path, and so work from anywhere.
  optional_text working_directory;
};

} // namespace wexa::ftp
