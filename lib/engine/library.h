// The library's counted start and stop.
#pragma once

#include <optional>

#include <wexa/codes.h>

#include "base/memory.h"

namespace wexa {

/// The first start installs `functions`, or without them the C library's.
WEXAcode library_init(const std::optional<memory_functions>& functions = std::nullopt);
void library_cleanup() noexcept;
bool library_started();

} // namespace wexa
