// FTP, with explicit or implicit TLS.
#pragma once

#include "net/protocol_handler.h"

namespace wexa {

const protocol_handler& ftp_handler();
const protocol_handler& ftps_handler();

} // namespace wexa
