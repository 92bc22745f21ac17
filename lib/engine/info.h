// The answers to wexa_easy_info().
#pragma once

#include <wexa/info.h>

#include "transfer/transfer.h"

namespace wexa {

/// `out` points to the type that the id's class gives.
WEXAcode info_get(WEXA& transfer, WEXAinfo id, void* out);

} // namespace wexa
