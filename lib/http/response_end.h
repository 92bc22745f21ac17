// What is decided once a response's head is complete: whether it is a failure, what becomes of an
// upload that is still running, and how much body to expect.
#pragma once

#include "transfer/transfer.h"

namespace wexa {

/// For the codes below 200.
WEXAcode interim_response_end(WEXA& transfer);
WEXAcode final_response_end(WEXA& transfer);

/// The request will be made again: has its body rewound, and closes the connection rather than
/// send much more of it.
void http_judge_upload(WEXA& transfer);

/// The server's way to say that a resumed download is complete already.
bool nothing_left_to_resume(const WEXA& transfer);

/// Fails when the body would not continue the download where it was to be resumed.
WEXAcode check_resumed_download(WEXA& transfer);

} // namespace wexa
