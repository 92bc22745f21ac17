// libssh2's error codes and the statuses of SFTP, as result codes and as texts.
#pragma once

#include <wexa/codes.h>

namespace wexa {

WEXAcode ssh_error_to_result(int error);

/// For a request that failed. With LIBSSH2_FX_OK it failed for a reason other than a refusal.
WEXAcode sftp_status_to_result(unsigned long status);
const char* sftp_status_text(unsigned long status);

} // namespace wexa
