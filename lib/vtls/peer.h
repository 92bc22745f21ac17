// The server at the other end of one TLS filter.
#pragma once

#include <optional>
#include <string_view>

#include "base/address.h"
#include "transfer/tls_config.h"

namespace wexa {

/// The checks that a program can switch on and off even while a connection is open.
struct peer_checks {
  explicit peer_checks(const tls_config& config)
      : chain(config.verify_peer), host(config.verify_host), status(config.verify_status) {}

  bool chain;
  bool host;
  bool status;
};

struct tls_peer {
  explicit tls_peer(std::string_view host_name);

  /// Whether it has passed every check that `config` asks for.
  bool satisfies(const tls_config& config) const;

  string host;
  std::optional<in_addr> address; ///< Set when the host is a dotted IPv4 address.
  optional_text sni_name;
  std::optional<peer_checks> passed; ///< Set once it has been accepted.
};

} // namespace wexa
