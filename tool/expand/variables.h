// The variables of --variable, and their "{{name:function}}" references in --expand- options.
#pragma once

#include <string>
#include <string_view>

#include "config/param_result.h"

namespace tool {

struct global_config;

/// Handles one --variable value: "name=text", "name@file" or "%name" with either as its default.
param_result variable_set(global_config& global, std::string_view definition);

/// Replaces the references in `text`. A text that has none stays as it is, backslashes included.
param_result variable_expand(const global_config& global, std::string& text);

} // namespace tool
