// A transfer's further requests: after a redirect, and after a reused connection has died.
#pragma once

#include <string_view>

#include "transfer/transfer.h"

namespace wexa {

/// Makes `location`, which may be relative, the URL of the next request.
WEXAcode follow_redirect(WEXA& transfer, std::string_view location);

/// Keeps the URL of a redirect that is not followed, for WEXAINFO_REDIRECT_URL.
void record_redirect(WEXA& transfer, std::string_view location);

/// Whether the request may have failed only because the peer had closed the reused connection.
bool may_retry(const WEXA& transfer);

/// Marks the request for another attempt on another connection, unless there have been too many.
WEXAcode retry_request(WEXA& transfer);

/// Starts that attempt, once the failed one is done.
WEXAcode follow_retry(WEXA& transfer);

} // namespace wexa
