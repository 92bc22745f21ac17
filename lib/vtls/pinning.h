// Whether the server's public key is the one that the program pinned.
#pragma once

#include <string_view>

#include <wexa/codes.h>

#include "base/text.h"

namespace wexa {

/// `pinned` is a list such as "sha256//BASE64;sha256//BASE64", or else the name of a file with the
/// key as DER or PEM. `key` is a SubjectPublicKeyInfo in DER. A pin that cannot be read is a
/// mismatch like any other.
WEXAcode pin_match(WEXA& transfer, const string& pinned, std::string_view key);

/// The bytes of the first PUBLIC KEY block, if it is well formed.
optional_text pem_to_der(std::string_view text);

} // namespace wexa
