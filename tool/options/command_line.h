// Turning the words of the command line into settings.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "config/global_config.h"
#include "config/param_result.h"

namespace tool {

struct option_outcome {
  param_result result;
  bool used_next_word = false;
  /// How many bytes at the end of the last word that was used are a secret.
  std::size_t secret_length = 0;
};

/// Applies one word to the last operation: "--name", "name", or "-abc" for several letters.
option_outcome option_handle(global_config& global, std::string_view word,
                             std::optional<std::string_view> next_word);

/// Applies the words after the program's name up to the first that fails, which it reports.
/// Secrets in them are overwritten with blanks, to keep them out of process listings.
param_result parse_args(global_config& global, std::span<char* const> words);

} // namespace tool
