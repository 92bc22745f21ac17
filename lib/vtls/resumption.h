// Which session an SSL filter offers, and where the sessions that it gets are kept.
//
// The primary chain uses the cache of the transfer or of its share. The secondary chain resumes the
// session of its own primary chain and no other: that is how an FTP server knows that the data
// connection comes from the client that logged in.
#pragma once

#include "net/connection.h"

namespace wexa {

optional_text tls_session_get(const filter& ssl_filter, WEXA& transfer);

/// Only for a session with a peer that has passed its checks. Failing to keep it fails nothing.
void tls_session_add(const filter& ssl_filter, WEXA& transfer, std::string_view session) noexcept;

/// The same for the session that was offered, once the server has resumed it.
void tls_session_resumed(const filter& ssl_filter, std::string_view session);

/// Tells whether the cache had a session for the filter's peer.
bool tls_session_kill(const filter& ssl_filter, WEXA& transfer);

} // namespace wexa
