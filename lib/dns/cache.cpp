#include "dns/cache.h"

#include <algorithm>

#include "transfer/transfer.h"

namespace wexa {
namespace {

string cache_key(std::string_view host, int port) {
  auto key = ascii_lower_copy<string>(host);
  append_format(key, ":%d", port);
  return key;
}

dns_cache& cache_of(WEXA& transfer) {
  dns_cache* const shared = transfer.share ? transfer.share->dns() : nullptr;
  return shared ? *shared : transfer.host->dns();
}

} // namespace

std::time_t dns_entry::fresh() {
  return std::max(clock_now().second, permanent + 1);
}

bool dns_entry::is_stale(std::time_t now, seconds lifetime) const {
  return timestamp != permanent && lifetime >= 0s && seconds(now - timestamp) >= lifetime;
}

dns_entry_ptr dns_cache::add(dns_entry entry) {
  const string key = cache_key(entry.host, entry.port);
  return entries_.add(key, make_counted<dns_entry>(std::move(entry)));
}

dns_entry_ptr dns_cache::find(std::string_view host, int port) {
  const dns_entry_ptr* const found = entries_.find(cache_key(host, port));
  return found ? *found : nullptr;
}

bool dns_cache::erase(std::string_view host, int port) {
  return entries_.erase(cache_key(host, port));
}

void dns_cache::prune(std::time_t now, seconds lifetime) noexcept {
  seconds limit = lifetime;
  do {
    seconds oldest_kept = 0s;
    entries_.erase_if([&](const dns_entry_ptr& entry) {
      if (entry->is_stale(now, limit))
        return true;
      if (entry->timestamp != dns_entry::permanent)
        oldest_kept = std::max(oldest_kept, seconds(now - entry->timestamp));
      return false;
    });
    limit = oldest_kept;
  } while (limit != 0s && size() > max_entries);
}

locked_dns_cache::locked_dns_cache(WEXA& transfer)
    : lock_(transfer, WEXASHARE_DNS), cache_(cache_of(transfer)) {}

} // namespace wexa
