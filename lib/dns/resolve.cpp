/*
 * Resolves a host name in steps: the cache, then the name itself when it is an IPv4 address or a
 * localhost name, and last a c-ares lookup. resolve_name() starts that lookup without waiting, and
 * resolve_check() or resolve_and_wait() carries it on through advance_lookup(). Addresses found on
 * the way are put in the cache, and callers receive the shared entry. A lookup in progress lives
 * in the transfer's resolver, so a transfer has at most one.
 */
#include "dns/resolve.h"

#include <algorithm>

#include <arpa/inet.h>

#include "dns/resolver.h"
#include "transfer/trace.h"

namespace wexa {
namespace {

constexpr std::size_t max_shown_addresses_length = 1024;
/// How often a blocking wait calls the progress callback.
constexpr milliseconds wait_round = 1s;

// The form with a trailing dot counts too, but a bare ".onion" with no label before it does not.
bool is_onion(std::string_view host) {
  constexpr std::string_view domain = ".onion";
  return host.size() > domain.size() &&
         (ends_with_ignoring_case(host, domain) || ends_with_ignoring_case(host, ".onion."));
}

/// RFC 6761 keeps these names away from name servers.
bool is_localhost(std::string_view host) {
  return equal_ignoring_case(host, "localhost") || ends_with_ignoring_case(host, ".localhost");
}

void show_resolve_info(WEXA& transfer, const dns_entry& entry) {
  // A host that is itself an IPv4 address has nothing to tell.
  if (!transfer.set.verbose || entry.host.empty() || parse_ipv4(entry.host))
    return;
  info_message(transfer, "Host %s:%d was resolved.", entry.host, entry.port);
  growbuf shown(max_shown_addresses_length);
  for (const address_entry& address : entry.addresses) {
    const endpoint printable = addr_to_ip_port(address).value_or(endpoint{});
    if (shown.printf("%s%s", shown.empty() ? "" : ", ", printable.ip))
      return info_message(transfer, "too many IP, cannot show");
  }
  info_message(transfer, "IPv4: %s", shown.view());
}

dns_entry_ptr remember(WEXA& transfer, std::string_view host, int port, address_list addresses) {
  // The entry starts to age now, so unlike a permanent one it can go stale. The cache stays locked
  // until add() has returned.
  dns_entry entry{std::move(addresses), dns_entry::fresh(), string(host), port};
  return locked_dns_cache(transfer)->add(std::move(entry));
}

/// When the name could not even be asked for, it is not that it has no address.
WEXAcode lookup_failed(WEXA& transfer, std::string_view host, int error) {
  transfer.state.os_error = error;
  return fail(transfer, WEXAE_HOST_UNRESOLVED, "Could not look up %s: %s", host, errno_text(error));
}

/// The resolver, or null if c-ares cannot be started.
resolver* resolver_of(WEXA& transfer) {
  // Running out of memory is thrown, while any other failure shows as a null resolver.
  if (resolver::provide(transfer) == WEXAE_OUT_OF_MEMORY)
    throw std::bad_alloc();
  return transfer.resolver.get();
}

bool program_allows_lookup(WEXA& transfer) {
  const settings& set = transfer.set;
  if (!set.resolve_start_function)
    return true;
  // The callback is given the c-ares channel, so the resolver has to exist before the program is
  // asked. Without one the lookup is refused, and so it is when the callback returns anything but
  // 0.
  const resolver* const own = resolver_of(transfer);
  const callback_scope scope(transfer);
  return own && set.resolve_start_function(own->channel(), nullptr, set.resolve_start_data) == 0;
}

/// Waits at most `time` for the pending lookup, and caches its answer.
WEXAcode advance_lookup(WEXA& transfer, milliseconds time, dns_entry_ptr& entry) {
  entry = nullptr;
  if (!transfer.resolver->wait_sockets(time))
    return WEXAE_POLL_FAILED;
  // No answer yet is a success with a null entry, which callers take as pending.
  auto answer = transfer.resolver->take_answered();
  if (!answer)
    return WEXAE_OK;
  if (answer->out_of_memory)
    throw std::bad_alloc();
  if (const int error = answer->os_error) {
    // If a descriptor can be freed, the same lookup starts over and counts as pending again. The
    // answer was moved out of the resolver, so its host stays valid while start() replaces the old
    // lookup.
    if (!free_descriptor_for(transfer, error))
      return lookup_failed(transfer, answer->host, error);
    transfer.resolver->start(answer->host, answer->port);
    return WEXAE_OK;
  }
  if (answer->addresses.empty())
    return fail(transfer, WEXAE_HOST_UNRESOLVED, "Could not resolve host: %s", answer->host);
  entry = remember(transfer, answer->host, answer->port, std::move(answer->addresses));
  return WEXAE_OK;
}

resolve_result resolve_to(WEXA& transfer, std::string_view host, int port, in_addr ip) {
  dns_entry_ptr entry = remember(transfer, host, port, {ip2addr(ip, port)});
  show_resolve_info(transfer, *entry);
  return {resolve_result::resolved, std::move(entry)};
}

resolve_result start_lookup(WEXA& transfer, std::string_view host, int port) {
  resolver* const own = resolver_of(transfer);
  if (!own) {
    // The reason is read from errno before anything else can overwrite it. The code from
    // lookup_failed() is dropped because the status already says failed; the call is made for its
    // message and the stored error.
    if (const int error = errno; lacks_descriptors(error))
      static_cast<void>(lookup_failed(transfer, host, error));
    return {resolve_result::failed};
  }
  own->start(host, port);
  dns_entry_ptr entry;
  // c-ares may answer while the lookup is being started, so a check that does not wait can already
  // find the result.
  if (resolve_check(transfer, entry))
    return {resolve_result::failed};
  return {entry ? resolve_result::resolved : resolve_result::pending, entry};
}

/// Null if there is no address, the connect time runs out, or the progress callback objects.
dns_entry_ptr resolve_wait(WEXA& transfer) {
  dns_entry_ptr entry;
  for (milliseconds left; (left = connect_remaining_ms(transfer)) > 0ms;) {
    // With 2500ms left, a round lasts at most 1s, or less if c-ares has a time-out due sooner. The
    // wait is at least 1ms, so that a time-out already due does not make the loop spin.
    const milliseconds time = transfer.resolver->next_timeout(std::min(left, wait_round));
    if (advance_lookup(transfer, std::max(time, 1ms), entry) || entry || progress_update(transfer))
      break;
  }
  return entry;
}

} // namespace

// The order matters. An .onion name is refused before the cache is even read, and a cached entry
// is used without asking the program. The program is asked before an IPv4 address or a localhost
// name is answered here, so it can refuse those as well.
resolve_result resolve_name(WEXA& transfer, std::string_view host, int port, ip_version wanted) {
  if (is_onion(host)) {
    fail_message(transfer, "Not resolving .onion address (RFC 7686)");
    return {resolve_result::failed};
  }
  if (dns_entry_ptr cached = dns_cache_lookup(transfer, host, port, wanted)) {
    info_message(transfer, "Hostname %s was found in DNS cache", host);
    return {resolve_result::resolved, std::move(cached)};
  }
  // No connection is ever made to one, so neither a name server nor the program need be asked.
  if (is_ipv6_literal(host)) {
    fail_message(transfer, "Not resolving %s: IPv6 addresses are not supported", host);
    return {resolve_result::failed};
  }
  if (!program_allows_lookup(transfer))
    return {resolve_result::failed};
  if (const auto ip = parse_ipv4(host))
    return resolve_to(transfer, host, port, *ip);
  // Lookups yield IPv4 addresses alone, so a request for IPv6 cannot be met from here on.
  if (wanted == ip_version::v6)
    return {resolve_result::failed};
  // The loopback address is given in network byte order, as in_addr holds it.
  if (is_localhost(host))
    return resolve_to(transfer, host, port, {htonl(INADDR_LOOPBACK)});
  return start_lookup(transfer, host, port);
}

// Returns at once. A null entry with WEXAE_OK means that the lookup is still going on.
WEXAcode resolve_check(WEXA& transfer, dns_entry_ptr& entry) {
  const WEXAcode code = advance_lookup(transfer, 0ms, entry);
  if (entry)
    show_resolve_info(transfer, *entry);
  return code;
}

dns_entry_ptr resolve_and_wait(WEXA& transfer, std::string_view host, int port, ip_version wanted) {
  resolve_result result = resolve_name(transfer, host, port, wanted);
  if (result.status != resolve_result::pending)
    return std::move(result.entry);
  dns_entry_ptr entry = resolve_wait(transfer);
  // The lookup may still be pending after a time-out or an objection from the progress callback,
  // so it is cancelled and its answer can no longer arrive.
  if (!entry) {
    resolver_kill(transfer);
    transfer.host->close_after_use(transfer);
  }
  return entry;
}

dns_entry_ptr dns_cache_lookup(WEXA& transfer, std::string_view host, int port, ip_version wanted) {
  // The lock is held to the end, so that the entry judged here is the one that is erased.
  const locked_dns_cache cache(transfer);
  dns_entry_ptr entry = cache->find(host, port);
  // The wildcard is tried when the name has no entry at all. A name whose own entry turns out
  // stale is not looked up again under the wildcard in this call.
  if (!entry && transfer.state.wildcard_resolve)
    entry = cache->find(wildcard_host, port);
  if (!entry)
    return nullptr;

  if (entry->is_stale(clock_now().second, transfer.set.dns_cache_lifetime))
    info_message(transfer, "Hostname in DNS cache was stale, zapped");
  else if (wanted == ip_version::v6) // Every cached address is IPv4.
    info_message(transfer, "Hostname in DNS cache does not have needed family, zapped");
  else
    return entry;
  // The entry's own host is used, because a wildcard match is stored under "*" and not under the
  // name asked for. The pointer held here keeps that string alive during the erase.
  cache->erase(entry->host, port);
  return nullptr;
}

void dns_cache_prune(WEXA& transfer) noexcept {
  // Without a host there may be no cache to lock.
  if (transfer.host)
    locked_dns_cache(transfer)->prune(clock_now().second, transfer.set.dns_cache_lifetime);
}

} // namespace wexa
