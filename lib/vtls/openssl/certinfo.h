// The peer's certificates as texts, for WEXAINFO_CERTINFO.
#pragma once

#include "vtls/openssl/common.h"

namespace wexa::ossl {

/// Replaces the transfer's information, with none if anything goes wrong. A resumed session has no
/// chain to describe, and leaves it as it was.
void certinfo_collect(WEXA& transfer, const SSL* ssl) noexcept;

} // namespace wexa::ossl
