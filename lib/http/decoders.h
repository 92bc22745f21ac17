// Turns the codings that a response names into the writers that undo them.
#pragma once

#include <string_view>

#include <wexa/codes.h>

namespace wexa {

/// Which header names them: Transfer-Encoding or Content-Encoding.
enum class coding_kind { transfer, content };

/// `names` is the header's value, in the order in which the codings were applied.
WEXAcode decoder_stack_build(WEXA& transfer, std::string_view names, coding_kind kind);

} // namespace wexa
