// A connection's SSL_CTX, as far as the settings alone decide it.
#pragma once

#include "net/connection.h"
#include "vtls/openssl/common.h"

namespace wexa::ossl {

/// Sets the versions, ALPN, the client's certificate, the ciphers and the key log, but no trust.
WEXAcode make_context(WEXA& transfer, const connection& conn, context_ptr& context);

} // namespace wexa::ossl
