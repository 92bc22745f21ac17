// SCP and SFTP, on libssh2.
#pragma once

#include "net/protocol_handler.h"

namespace wexa {

const protocol_handler& scp_handler();
const protocol_handler& sftp_handler();

/// Stops libssh2, which the first session started.
void ssh_global_cleanup() noexcept;
fixed_text<80> ssh_version_text();

} // namespace wexa
