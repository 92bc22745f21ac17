// The command lines of WEXAOPT_QUOTE and WEXAOPT_POSTQUOTE, as SFTP understands them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <wexa/codes.h>

#include "base/text.h"

namespace wexa {

enum class quote_operation {
  pwd,
  chgrp,
  chmod,
  chown,
  atime,
  mtime,
  symlink,
  mkdir,
  rename,
  rmdir,
  rm,
  statvfs
};

struct quote_command {
  quote_operation operation = quote_operation::pwd;
  bool accept_failure = false; ///< It began with "*": the server may refuse it.
  string path1;                ///< For a command that sets an attribute, the value.
  string path2;
};

/// A failure leaves its message in `complaint`.
WEXAcode parse_quote_command(std::string_view line, std::string_view home, quote_command& command,
                             string& complaint);

/// The id, mode or time that a command sets. Gives nothing, with a message in `complaint`, for one
/// that is malformed or does not fit the protocol's 32 bits.
std::optional<std::uint32_t> parse_attribute_value(const quote_command& command, string& complaint);

} // namespace wexa
