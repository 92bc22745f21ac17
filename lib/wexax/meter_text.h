// The fixed-width columns of the progress meters.
#pragma once

#include <wexa/types.h>

#include "wexax/format.h"

namespace wexax {

/// A number of bytes in five characters: "99999", "  97k", "15.0M".
fixed_text<6> size_text(wexa_off_t bytes);

/// A number of seconds in eight characters: " 1:02:05", "  4d 04h"; "--:--:--" for none.
fixed_text<9> time_text(wexa_off_t seconds);

} // namespace wexax
