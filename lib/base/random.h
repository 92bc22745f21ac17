// Random values from a source of random bytes, which the TLS layer supplies.
#pragma once

#include <cstdint>
#include <span>

#include <wexa/codes.h>

#include "wexax/function_ref.h"

namespace wexa {

using random_source = wexax::function_ref<WEXAcode(std::span<char>)>;

WEXAcode rand_u32(random_source source, std::uint32_t& value);

/// Fills `text` with letters and digits, each equally likely.
WEXAcode rand_alnum(random_source source, std::span<char> text);

} // namespace wexa
