// The values that a --write-out format can name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "report/write_out.h"

namespace tool {

/// The text of a variable, empty when it has no value for this transfer; nothing for an unknown
/// name.
std::optional<std::string> write_out_text(std::string_view name, const transfer_facts& facts);

} // namespace tool
