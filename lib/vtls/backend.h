// What the generic TLS layer needs of a TLS library.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "vtls/peer.h"
#include "vtls/tls.h"

namespace wexa {

/// A backend's side of one SSL filter. Its records travel through the filter below that one.
///
/// No call waits. One that could not finish says in io_need() what for, unless that is simply the
/// direction of the recv() or send() itself.
class tls_link : public allocated {
public:
  virtual ~tls_link() = default;

  // Connecting, in this order
  virtual WEXAcode set_up(WEXA& transfer) = 0;
  virtual WEXAcode handshake(WEXA& transfer, bool& done) = 0;
  virtual WEXAcode check_peer(WEXA& transfer) = 0;
  /// The peer has passed, and its `passed` says so.
  virtual void accepted(WEXA& transfer) = 0;

  virtual io_result recv(WEXA& transfer, std::span<char> buffer) = 0;
  /// After WEXAE_WOULD_BLOCK, the next call must start with the same bytes.
  virtual io_result send(WEXA& transfer, std::string_view bytes) = 0;
  /// Whether recv() may get somewhere without the socket being readable.
  virtual bool data_pending() const = 0;
  /// One step of the close-notify exchange, which cannot fail. Tells whether it is over.
  virtual bool shutdown(WEXA& transfer, bool send_close_notify) = 0;
  virtual void* native_handle(WEXAinfo info) const = 0;

  io_direction io_need() const { return io_need_; }

protected:
  io_direction io_need_ = io_direction::none;
};

/// A crypto engine that is ready for use.
class tls_engine : public allocated {
public:
  virtual ~tls_engine() = default;
  virtual WEXAcode make_default(WEXA& transfer) = 0;
};

/// A constant. It starts its library when that is first needed, which any thread may cause.
class tls_backend {
public:
  constexpr explicit tls_backend(wexa_tls_backend id_and_name) : identity(id_and_name) {}

  virtual bool supports(tls_feature feature) const = 0;
  virtual fixed_text<80> version() const = 0;
  /// Releases what it keeps across transfers.
  virtual void cleanup() const noexcept = 0;

  /// The link must not outlive its arguments.
  virtual std::unique_ptr<tls_link> make_link(filter& ssl_filter, const tls_peer& peer) const = 0;

  virtual WEXAcode random(std::span<char> buffer) const = 0;
  virtual WEXAcode sha256(sha256_digest& digest, std::string_view bytes) const = 0;
  /// Makes it the engine of the transfer's tls_transfer_state.
  virtual WEXAcode select_engine(WEXA& transfer, const char* name) const = 0;
  virtual slist_ptr list_engines() const = 0;

  const wexa_tls_backend identity;

protected:
  ~tls_backend() = default;
};

/// Defined by the backend that is built in.
const tls_backend& current_backend();

} // namespace wexa
