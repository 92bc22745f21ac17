// The OpenSSL backend's services that belong to no connection.
#include "vtls/backend.h"

#include <openssl/rand.h>

#include "vtls/openssl/common.h"
#include "vtls/openssl/engine.h"
#include "vtls/openssl/link.h"
#include "vtls/openssl/trust.h"

namespace wexa {
namespace {

// Adds no data members to its base, so one constant object can serve all callers. What state there
// is lies behind the wexa::ossl functions that it calls.
class openssl_backend final : public tls_backend {
public:
  constexpr openssl_backend() : tls_backend({WEXATLS_OPENSSL, "openssl"}) {}

  // Names what is missing, so a value added to tls_feature counts as supported until it is
  // excluded here.
  bool supports(tls_feature feature) const override {
    return feature != tls_feature::tls13_ciphers && feature != tls_feature::false_start;
  }

  fixed_text<80> version() const override {
    // Asks the library that is loaded at run time, which may differ from the headers used to
    // build.
    return fixed_text<80>("OpenSSL/%u.%u.%u", OPENSSL_version_major(), OPENSSL_version_minor(),
                          OPENSSL_version_patch());
  }

  /// OpenSSL itself cannot be started twice, and the program may be using it too. It cleans up
  /// when the process exits.
  void cleanup() const noexcept override { ossl::release_kept_stores(); }

  std::unique_ptr<tls_link> make_link(filter& ssl_filter, const tls_peer& peer) const override {
    return make_owned<ossl::link>(ssl_filter, peer);
  }

  WEXAcode random(std::span<char> buffer) const override {
    auto* bytes = reinterpret_cast<unsigned char*>(buffer.data());
    // Compared with 1 because OpenSSL's random functions can also report failure as -1, which
    // would pass as true.
    const bool filled =
        ossl::start_and_seed() && RAND_bytes_ex(nullptr, bytes, buffer.size(), 0) == 1;
    return filled ? WEXAE_OK : WEXAE_INIT_FAILED;
  }

  WEXAcode sha256(sha256_digest& digest, std::string_view bytes) const override {
    auto* out = reinterpret_cast<unsigned char*>(digest.data());
    // Hashing needs no random numbers, so start() is enough here.
    const bool hashed = ossl::start() && EVP_Digest(bytes.data(), bytes.size(), out, nullptr,
                                                    EVP_sha256(), nullptr) == 1;
    return hashed ? WEXAE_OK : WEXAE_INIT_FAILED;
  }

  WEXAcode select_engine(WEXA& transfer, const char* name) const override {
    return ossl::select_engine(transfer, name);
  }

  slist_ptr list_engines() const override { return ossl::list_engines(); }
};

constexpr openssl_backend openssl;

} // namespace

// The object has static storage: callers may keep the reference and have nothing to free.
const tls_backend& current_backend() {
  return openssl;
}

} // namespace wexa
