// WEXAOPT_RESOLVE: the program's own entries for the DNS cache.

#include <cstdint>

#include "dns/resolve.h"
#include "transfer/trace.h"
#include "wexax/number.h"

namespace wexa {
namespace {

constexpr std::size_t max_address_length = 63;

/// Takes "HOST:PORT" from the front.
std::optional<std::pair<std::string_view, int>> take_host_and_port(std::string_view& text) {
  const std::string_view host = take_until(text, ":");
  const auto port = consume(text, ':') ? take_number<std::uint16_t>(text) : std::nullopt;
  if (!port)
    return std::nullopt;
  return {{host, *port}};
}

/// Empty if any of the comma-separated addresses is malformed.
address_list parse_addresses(WEXA& transfer, std::string_view list, int port) {
  address_list addresses;
  do {
    std::string_view text = take_until(list, ",");
    if (consume(text, '[')) {
      if (!text.ends_with(']'))
        return {};
      text.remove_suffix(1);
    }
    if (text.size() > max_address_length)
      return {};
    if (contains(text, ':')) {
      info_message(transfer, "Ignoring resolve address '%s', missing IPv6 support.", text);
    } else if (const auto address = str2addr(text, port)) {
      addresses.push_back(*address);
    } else if (!text.empty()) {
      info_message(transfer, "Resolve address '%s' found illegal", text);
      return {};
    }
  } while (consume(list, ','));
  return addresses;
}

/// The cache that a list is applied to, and what the list leaves there.
struct list_target {
  dns_cache& cache;
  applied_resolve_list& applied;
};

/// "-HOST:PORT"
void remove_entry(WEXA& transfer, list_target target, std::string_view text) {
  std::string_view rest = text.substr(1);
  const auto name = take_host_and_port(rest);
  if (!name || name->first.empty())
    return info_message(transfer, "Bad syntax WEXAOPT_RESOLVE removal entry '%s'", text);
  target.cache.erase(name->first, name->second);
  target.applied.add_name(name->first, name->second, true);
}

/// "[+]HOST:PORT:ADDRESS[,ADDRESS...]". Tells whether the text had that form.
bool add_entry(WEXA& transfer, list_target target, std::string_view text, std::time_t now) {
  const bool permanent = !consume(text, '+');
  const auto name = take_host_and_port(text);
  if (!name || !consume(text, ':'))
    return false;
  const auto [host, port] = *name;
  address_list addresses = parse_addresses(transfer, text, port);
  if (addresses.empty())
    return false;

  if (target.cache.erase(host, port))
    info_message(transfer, "RESOLVE %s:%d - old addresses discarded", host, port);
  const std::time_t timestamp = permanent ? dns_entry::permanent : now;
  target.cache.add({std::move(addresses), timestamp, string(host), port});
  target.applied.add_name(host, port, permanent);
  info_message(transfer, "Added %s:%d:%s to DNS cache%s", host, port, text,
               permanent ? "" : " (non-permanent)");
  if (host == wildcard_host) {
    info_message(transfer, "RESOLVE *:%d using wildcard", port);
    transfer.state.wildcard_resolve = true;
  }
  return true;
}

WEXAcode apply(WEXA& transfer, dns_cache& cache, slist_view texts, std::time_t now) {
  applied_resolve_list applied(now);
  // Whatever happens to the cache from here on, no earlier list holds.
  cache.set_resolve_list(std::nullopt);
  transfer.state.wildcard_resolve = false;
  for (const std::string_view text : texts) {
    applied.add_text(text);
    if (text.starts_with('-'))
      remove_entry(transfer, {cache, applied}, text);
    else if (!add_entry(transfer, {cache, applied}, text, now))
      return fail(transfer, WEXAE_MALFORMED_OPTION, "Couldn't parse WEXAOPT_RESOLVE entry '%s'",
                  text);
  }
  applied.wildcard = transfer.state.wildcard_resolve;
  cache.set_resolve_list(std::move(applied));
  return WEXAE_OK;
}

} // namespace

// The command gives each of its transfers the same list, and many share one cache: the cache
// takes the list once, and again only where that would change what it holds. A verbose transfer
// shows what each of its texts does, so it takes the list whole.
WEXAcode load_resolve_list(WEXA& transfer) {
  if (!transfer.state.pending_resolve)
    return WEXAE_OK;
  const slist_view texts = transfer.state.pending_resolve;
  const std::time_t now = dns_entry::fresh();
  const locked_dns_cache cache(transfer);
  if (const applied_resolve_list* applied = cache->resolve_list();
      applied && !transfer.set.verbose && applied->still_holds(texts, now))
    transfer.state.wildcard_resolve = applied->wildcard;
  else if (const auto code = apply(transfer, *cache, texts, now))
    return code;
  transfer.state.pending_resolve = nullptr;
  return WEXAE_OK;
}

} // namespace wexa
