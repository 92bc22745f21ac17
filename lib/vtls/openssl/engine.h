// Crypto engines, and the certificates and keys that they hold.
#pragma once

#include "base/slist.h"
#include "vtls/openssl/common.h"

namespace wexa::ossl {

WEXAcode select_engine(WEXA& transfer, const char* name);
slist_ptr list_engines();

/// These use the transfer's engine, or without one the PKCS#11 engine for an id that starts with
/// "pkcs11:". They give null after a failure message.
x509_ptr load_engine_certificate(WEXA& transfer, const optional_text& id);
key_ptr load_engine_key(WEXA& transfer, const optional_text& id, const optional_text& password);

} // namespace wexa::ossl
