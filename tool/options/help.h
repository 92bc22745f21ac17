// What the command prints about itself, all to standard output.
#pragma once

#include "config/global_config.h"

namespace tool {

/// The help for `global.help_category`, or the short help.
void help_show(const global_config& global);

void version_show(const global_config& global);

/// The crypto engines that --engine can name.
void engines_show();

} // namespace tool
