// Whether a certificate was issued for the host that we wanted to reach.
#pragma once

#include "vtls/openssl/common.h"
#include "vtls/peer.h"

namespace wexa::ossl {

/// The common name counts only in a certificate with no DNS or IP alternative name at all.
WEXAcode verify_host(WEXA& transfer, const tls_peer& peer, const X509* certificate);

} // namespace wexa::ossl
