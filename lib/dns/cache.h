// Resolved hosts, and the cache of them that a multi handle or a share handle keeps.
#pragma once

#include <ctime>
#include <memory>

#include "base/address.h"
#include "base/clock.h"
#include "base/hash_table.h"
#include "base/text.h"
#include "transfer/transfer_host.h"

namespace wexa {

/// The name of a WEXAOPT_RESOLVE entry that stands in for every other.
inline constexpr std::string_view wildcard_host = "*";

struct dns_entry {
  static constexpr std::time_t permanent = 0;
  /// The timestamp for an entry that starts to age now.
  static std::time_t fresh();

  bool is_stale(std::time_t now, seconds lifetime) const;

  address_list addresses;
  std::time_t timestamp = permanent; ///< When it was made: a second of the monotonic clock.
  string host;
  int port = 0;
};

/// An entry lives for as long as the cache or any user holds it.
using dns_entry_ptr = std::shared_ptr<const dns_entry>;

/// Names are compared without regard to case. A negative lifetime is for ever.
class dns_cache {
public:
  static constexpr std::size_t max_entries = 29999;

  explicit dns_cache(std::size_t slot_count) : entries_(slot_count) {}

  /// Takes the place of any entry for the same host and port.
  dns_entry_ptr add(dns_entry entry);
  dns_entry_ptr find(std::string_view host, int port);
  /// Tells whether there was such an entry.
  bool erase(std::string_view host, int port);
  /// Drops the stale entries, and then the oldest for as long as there are too many.
  void prune(std::time_t now, seconds lifetime) noexcept;
  void clear() noexcept { entries_.clear(); }
  std::size_t size() const { return entries_.size(); }

private:
  hash_table<string, dns_entry_ptr> entries_;
};

/// The cache that a transfer uses, under the share's lock. The transfer is in a multi handle.
class [[nodiscard]] locked_dns_cache {
public:
  explicit locked_dns_cache(WEXA& transfer);

  dns_cache* operator->() const { return &cache_; }

private:
  share_lock lock_;
  dns_cache& cache_;
};

} // namespace wexa
