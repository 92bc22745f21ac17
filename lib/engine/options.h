// Setting, copying and clearing a transfer's options.
#pragma once

#include <cstdarg>

#include <wexa/options.h>

#include "transfer/transfer.h"

namespace wexa {

/// Takes one value, of the type that the option's class gives, from `arguments`.
WEXAcode setopt(WEXA& transfer, WEXAoption option, std::va_list arguments);

/// Gives a new handle the settings of another, with all that setting them would have done.
WEXAcode dupset(WEXA& copy, const WEXA& source);

/// Brings back the defaults, and wipes the results of the last transfer.
void reset_to_defaults(WEXA& transfer);

} // namespace wexa
