// One run of the command, from its arguments to its exit status.
#pragma once

#include <span>

#include "config/global_config.h"

namespace tool {

/// `words` are the arguments after the program's name. The library must have been started.
WEXAcode tool_run(global_config& global, std::span<char* const> words);

} // namespace tool
