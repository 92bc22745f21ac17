// Wildcard downloads: one request lists the directory, and one more fetches each file that matches.
// The engine starts request after request until transfer_state::wildcard_step is `done`.
#pragma once

#include "ftp/records.h"

namespace wexa::ftp {

/// What a listing may leave to be fetched. A server that lists without end must not take all
/// memory.
inline constexpr std::size_t max_wildcard_entries = 100'000;
inline constexpr std::size_t max_wildcard_bytes = std::size_t{64} << 20;

/// Gives the request its target, unless nothing is left to do and the step becomes `done`.
WEXAcode wildcard_step(WEXA& transfer, ftp_request& request);

void wildcard_request_done(WEXA& transfer, const ftp_request& request);

} // namespace wexa::ftp
