// The OCSP response that a server staples to its handshake.
#pragma once

#include "vtls/openssl/common.h"

namespace wexa::ossl {

/// Demands a response that is trusted, is current, and calls the peer's certificate good.
WEXAcode check_status(WEXA& transfer, SSL* ssl, X509_STORE* trusted);

} // namespace wexa::ossl
