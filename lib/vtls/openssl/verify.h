// Whether the peer of a finished handshake is acceptable.
#pragma once

#include "vtls/openssl/common.h"
#include "vtls/peer.h"

namespace wexa::ossl {

/// Checks what `config` asks for: the name, the issuer, the chain, the status and the pin, in this
/// order. A resumed session gets every check but that of the status, which no server sends again.
WEXAcode verify_peer(WEXA& transfer, const tls_config& config, const tls_peer& peer, SSL* ssl,
                     X509_STORE* trusted);

} // namespace wexa::ossl
