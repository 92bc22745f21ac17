// The TLS layer as the rest of the library sees it.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include <wexa/info.h>
#include <wexa/library.h>

#include "base/slist.h"
#include "net/connection.h"

namespace wexa {

/// Costs next to nothing: the TLS library itself is started when it is first needed.
void tls_global_init();
void tls_global_cleanup() noexcept;

/// The one backend's id and name.
const wexa_tls_backend& tls_backend_identity();
fixed_text<80> tls_version_text();

/// What an option may need of the backend.
enum class tls_feature {
  ca_path,
  certinfo,
  pinned_key,
  context_callback,
  tls13_ciphers,
  ca_blob,
  ca_cache,
  cipher_list,
  status_request,
  false_start
};

bool tls_backend_has(tls_feature feature);

WEXAcode tls_random_bytes(std::span<char> buffer);

using sha256_digest = std::array<char, 32>;
WEXAcode sha256(sha256_digest& digest, std::string_view bytes);

WEXAcode tls_engine_set(WEXA& transfer, const char* name);
WEXAcode tls_engine_set_default(WEXA& transfer);
slist_ptr tls_engine_list();

/// A cache for a share handle. A transfer's own is made when it first has a session to keep.
opaque_ptr<session_cache> make_session_cache(std::size_t capacity);

/// An SSL filter that has yet to be put into the chain and connected.
filter_ptr tls_filter_create(connection& conn, socket_index index);

/// Ends TLS on a chain, which then goes on in the clear. Both ends send their close notice: ours
/// goes first with `notify_first`, and otherwise answers the peer's, or goes first after half the
/// shutdown time when the peer has sent none.
WEXAcode tls_filter_shutdown_remove(WEXA& transfer, socket_index index, bool notify_first);

/// The backend's object for WEXAINFO_TLS_CONTEXT or WEXAINFO_TLS_CONNECTION, or null.
void* tls_internals_get(WEXA& transfer, socket_index index, WEXAinfo info);

} // namespace wexa
