/*
 * Keeps resolved hosts in a table keyed by lower-case host and port, with the entries that can go
 * stale also in a list ordered by age. Adding, erasing and pruning also pass each changed key to
 * changed(), which forgets the applied resolve list if that list names the key. A transfer reaches
 * its cache through locked_dns_cache, which picks the share's cache before the multi handle's.
 */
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
  // A clock that still reads 0 would give the value that means permanent, so the least result is
  // 1.
  return std::max(clock_now().second, permanent + 1);
}

bool dns_entry::is_stale(std::time_t now, seconds lifetime) const {
  // With a lifetime of 60s, an entry made at second 100 is fresh at 159 and stale at 160.
  return timestamp != permanent && lifetime >= 0s && seconds(now - timestamp) >= lifetime;
}

void applied_resolve_list::add_text(std::string_view text) {
  texts_.append(text);
  texts_.push_back('\0');
}

void applied_resolve_list::add_name(std::string_view host, int port, bool permanent) {
  keys_.add(cache_key(host, port), true);
  ages_ = ages_ || !permanent;
}

bool applied_resolve_list::still_holds(slist_view texts, std::time_t now) const {
  if (ages_ && now != now_)
    return false;
  // The stored texts must match in full and in order. A stored "ab" does not pass for "a", because
  // the byte after the prefix is not NUL, and stored texts left over at the end also fail.
  std::string_view rest = texts_;
  for (const std::string_view text : texts) {
    if (!rest.starts_with(text) || rest.size() == text.size() || rest[text.size()] != '\0')
      return false;
    rest.remove_prefix(text.size() + 1);
  }
  return rest.empty();
}

dns_entry_ptr dns_cache::add(dns_entry entry) {
  // The key is made first, as the entry is moved from on the next line.
  const string key = cache_key(entry.host, entry.port);
  auto [own_key, added] = entries_.emplace(key, make_counted<dns_entry>(std::move(entry)));
  added.key = &own_key;
  if (added.entry->timestamp != dns_entry::permanent)
    age_in_order(added);
  changed(key);
  return added.entry;
}

dns_entry_ptr dns_cache::find(std::string_view host, int port) {
  const cached* const found = entries_.find(cache_key(host, port));
  return found ? found->entry : nullptr;
}

bool dns_cache::erase(std::string_view host, int port) {
  const string key = cache_key(host, port);
  if (!entries_.erase(key))
    return false;
  changed(key);
  return true;
}

void dns_cache::prune(std::time_t now, seconds lifetime) noexcept {
  // The size limit applies even when a negative lifetime keeps entries from going stale. Entries
  // made in the same second go together, so the cache may end up below the limit. Permanent
  // entries and those made in the current second stay, so it may also remain above it.
  const auto age_of_oldest = [&] { return seconds(now - by_age_.head()->entry->timestamp); };
  while (!by_age_.empty() && by_age_.head()->entry->is_stale(now, lifetime))
    erase_oldest();
  // As though the lifetime were the age of the oldest, and then of the next oldest, and so on.
  while (size() > max_entries && !by_age_.empty() && age_of_oldest() > 0s) {
    const std::time_t made = by_age_.head()->entry->timestamp;
    while (!by_age_.empty() && by_age_.head()->entry->timestamp == made)
      erase_oldest();
  }
}

void dns_cache::clear() noexcept {
  entries_.clear();
  resolve_list_.reset();
}

// Entries of equal age keep the order they came in. The loop is sure to find a place, since the
// newest entry is younger than the added one.
void dns_cache::age_in_order(cached& added) noexcept {
  const std::time_t made = added.entry->timestamp;
  const cached* const newest = by_age_.tail();
  if (!newest || newest->entry->timestamp <= made)
    return by_age_.append(added.by_age);
  // Only an entry that comes with a timestamp of its own can be older than the newest.
  for (cached& older : by_age_)
    if (older.entry->timestamp > made)
      return by_age_.insert_before(older.by_age, added.by_age);
}

void dns_cache::erase_oldest() noexcept {
  // The key belongs to the table's entry, so changed() must read it before the erase.
  const string& key = *by_age_.head()->key;
  changed(key);
  entries_.erase(key);
}

void dns_cache::changed(std::string_view key) noexcept {
  if (resolve_list_ && resolve_list_->names(key))
    resolve_list_.reset();
}

locked_dns_cache::locked_dns_cache(WEXA& transfer)
    : lock_(transfer, WEXASHARE_DNS), cache_(cache_of(transfer)) {}

} // namespace wexa
