// The certificates that a connection trusts, and the lists of those that were revoked.
//
// Reading a system's CA bundle takes longer than a handshake, so the process keeps the last few
// stores. A kept store is never changed.
#pragma once

#include "vtls/openssl/common.h"
#include "vtls/tls.h"

namespace wexa::ossl {

/// Stands for all that goes into a store: the settings, and the files as they are at this moment.
struct trust_fingerprint {
  std::string_view bytes() const { return {digest.data(), digest.size()}; }

  sha256_digest digest{};
  /// False with a CA directory or a pipe, whose content can change without the digest showing it.
  bool complete = true;
};

trust_fingerprint fingerprint_trust(const tls_config& config);

/// Fills a store that is the caller's alone.
WEXAcode populate_x509_store(WEXA& transfer, const tls_config& config, X509_STORE* store);

/// Gives a store that other connections and threads may be using too.
WEXAcode shared_x509_store(WEXA& transfer, const tls_config& config,
                           const trust_fingerprint& fingerprint, store_ptr& store);

void release_kept_stores() noexcept;

} // namespace wexa::ossl
