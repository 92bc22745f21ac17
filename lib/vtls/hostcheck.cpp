/*
 * Compares a certificate name with a host name, whole or with a leading "*." standing for the
 * host's first label.
 */
#include "vtls/hostcheck.h"

#include "base/address.h"

namespace wexa {

bool cert_hostcheck(std::string_view pattern, std::string_view host) {
  if (pattern.empty() || host.empty())
    return false;
  pattern = without_trailing_dot(pattern);
  host = without_trailing_dot(host);

  std::string_view domain = pattern;
  if (!consume(domain, "*.") || !contains(domain, '.'))
    return equal_ignoring_case(pattern, host);

  // "*.a.b" against "c.d.a.b" compares "d.a.b" with "a.b" and fails.
  const auto [label, host_domain] = split_at_first(host, '.');
  return !label.empty() && host_domain && equal_ignoring_case(*host_domain, domain) &&
         !parse_ipv4(host);
}

} // namespace wexa
