/*
 * Passes the library's TLS calls on to the backend that current_backend() gives. The key log, a
 * transfer's engine and the making of a session cache are handled beside it.
 */
#include "vtls/tls.h"

#include "vtls/backend.h"
#include "vtls/keylog.h"
#include "vtls/transfer_state.h"

namespace wexa {

void tls_global_init() {
  keylog_open();
}

void tls_global_cleanup() noexcept {
  // The key log stays open until the backend has cleaned up.
  current_backend().cleanup();
  keylog_close();
}

const wexa_tls_backend& tls_backend_identity() {
  return current_backend().identity;
}

fixed_text<80> tls_version_text() {
  return current_backend().version();
}

bool tls_backend_has(tls_feature feature) {
  return current_backend().supports(feature);
}

WEXAcode tls_random_bytes(std::span<char> buffer) {
  return current_backend().random(buffer);
}

WEXAcode sha256(sha256_digest& digest, std::string_view bytes) {
  return current_backend().sha256(digest, bytes);
}

WEXAcode tls_engine_set(WEXA& transfer, const char* name) {
  return current_backend().select_engine(transfer, name);
}

WEXAcode tls_engine_set_default(WEXA& transfer) {
  // of() creates the state if the transfer has none yet. Without a chosen engine there is nothing
  // to do, which counts as success.
  const auto& engine = tls_transfer_state::of(transfer).engine;
  return engine ? engine->make_default(transfer) : WEXAE_OK;
}

slist_ptr tls_engine_list() {
  return current_backend().list_engines();
}

opaque_ptr<session_cache> make_session_cache(std::size_t capacity) {
  return make_owned<session_cache>(capacity);
}

} // namespace wexa
