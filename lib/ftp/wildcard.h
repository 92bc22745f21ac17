// Wildcard downloads: one request lists the directory, and one more fetches each file that matches.
// The engine starts request after request until transfer_state::wildcard_step is `done`.
#pragma once

#include "ftp/records.h"

namespace wexa::ftp {

/// Gives the request its target, unless nothing is left to do and the step becomes `done`.
WEXAcode wildcard_step(WEXA& transfer, ftp_request& request);

void wildcard_request_done(WEXA& transfer, const ftp_request& request);

} // namespace wexa::ftp
