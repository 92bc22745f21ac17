// Composes a request's head and sets up the readers of its body. Nothing is sent from here.
#pragma once

#include "transfer/transfer.h"

namespace wexa {

WEXAcode http_build_request(WEXA& transfer, string& head);

} // namespace wexa
