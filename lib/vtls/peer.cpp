/*
 * Prepares a host name for use in TLS, and tells whether an earlier acceptance covers the checks
 * wanted now.
 */
#include "vtls/peer.h"

#include "vtls/hostcheck.h"

namespace wexa {
namespace {

constexpr std::size_t max_sni_length = 65534;

} // namespace

tls_peer::tls_peer(std::string_view host_name) : host(host_name), address(parse_ipv4(host_name)) {
  const auto name = without_trailing_dot(host_name);
  // An address gets no SNI name, while "Example.COM." becomes "example.com".
  if (!address && name.size() <= max_sni_length)
    sni_name = ascii_lower_copy<string>(name);
}

bool tls_peer::satisfies(const tls_config& config) const {
  // A peer accepted with `verify_host` off stops satisfying a configuration that turns it on.
  return passed && (passed->chain || !config.verify_peer) &&
         (passed->host || !config.verify_host) && (passed->status || !config.verify_status);
}

} // namespace wexa
