// What the TLS layer keeps for a transfer handle, from one transfer to the next.
#pragma once

#include <memory>

#include "vtls/backend.h"
#include "vtls/session_cache.h"

namespace wexa {

struct tls_transfer_state : allocated {
  static constexpr std::size_t session_capacity = 5;

  /// The transfer's, which is made on first use.
  static tls_transfer_state& of(WEXA& transfer) {
    if (!transfer.tls)
      transfer.tls = make_owned<tls_transfer_state>();
    return *transfer.tls;
  }

  session_cache sessions{session_capacity}; ///< Unused while its share has a cache.
  std::unique_ptr<tls_engine> engine;
};

} // namespace wexa
