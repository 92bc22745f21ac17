// The way out: a request's head and then its body, through the send buffer to the connection.
#pragma once

#include <string_view>

#include "net/connection.h"

namespace wexa {

/// Sends what the socket takes now, and queues the rest in front of the body.
WEXAcode request_send_headers(WEXA& transfer, std::string_view head);

/// Refills the send buffer from the readers, and sends what the socket takes.
WEXAcode req_send_more(WEXA& transfer);

/// Whether there is anything to send as soon as the socket allows.
bool req_want_send(const WEXA& transfer);
bool request_upload_complete(const WEXA& transfer);

/// Gives up on what has not been sent.
void request_abandon_upload(WEXA& transfer);

/// Ends the request: sends what is left, unless `premature`, and drops the readers and writers.
void req_done(WEXA& transfer, bool premature);

} // namespace wexa
