// What is left to settle about an operation once all options have been read.
#pragma once

#include "config/global_config.h"

namespace tool {

/// Adds the default headers and user agent to each operation, and asks for missing passwords.
void complete_operations(global_config& global);

} // namespace tool
