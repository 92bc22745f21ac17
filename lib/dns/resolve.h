// Turns a host name into addresses: from the cache, from the name itself, or through c-ares.
#pragma once

#include <string_view>

#include "base/pollset.h"
#include "dns/cache.h"
#include "transfer/transfer.h"

namespace wexa {

struct [[nodiscard]] resolve_result {
  enum { resolved, pending, failed } status;
  dns_entry_ptr entry; ///< Set when resolved.
};

/// Never waits: a pending lookup is followed up with resolve_check().
resolve_result resolve_name(WEXA& transfer, std::string_view host, int port, ip_version wanted);
/// Leaves `entry` null while the lookup goes on.
WEXAcode resolve_check(WEXA& transfer, dns_entry_ptr& entry);
/// resolve_name(), and then waits for a pending lookup. Null when there is no address.
dns_entry_ptr resolve_and_wait(WEXA& transfer, std::string_view host, int port, ip_version wanted);

dns_entry_ptr dns_cache_lookup(WEXA& transfer, std::string_view host, int port, ip_version wanted);
/// Drops the entries that have gone stale.
void dns_cache_prune(WEXA& transfer) noexcept;
/// Applies the pending WEXAOPT_RESOLVE list to the cache, unless the cache holds all that it would
/// make of it already.
WEXAcode load_resolve_list(WEXA& transfer);

// The transfer's c-ares channel, which is made on first use.

WEXAcode resolver_global_init();
void resolver_global_cleanup() noexcept;

struct resolver_version_info {
  const char* text;
  int number;
};
resolver_version_info resolver_version();

/// Adds the sockets of the pending lookup, and sets the timer for its next attempt.
void resolver_getsock(WEXA& transfer, pollset& sockets);
/// Cancels the pending lookup, if there is one.
void resolver_kill(WEXA& transfer) noexcept;

// Each applies the transfer's setting of that name.
WEXAcode resolver_set_servers(WEXA& transfer);
WEXAcode resolver_set_interface(WEXA& transfer);
WEXAcode resolver_set_local_ip4(WEXA& transfer);

} // namespace wexa
