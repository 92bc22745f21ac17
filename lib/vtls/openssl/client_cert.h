// The certificate and private key with which the client proves who it is.
#pragma once

#include "vtls/openssl/common.h"

namespace wexa::ossl {

/// Gives the context those that `config` names, if any. `config` must outlive the context.
WEXAcode use_client_certificate(WEXA& transfer, const tls_config& config, SSL_CTX* context);

} // namespace wexa::ossl
