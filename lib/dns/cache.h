// Resolved hosts, and the cache of them that a multi handle or a share handle keeps.
#pragma once

#include <ctime>
#include <memory>
#include <optional>

#include "base/address.h"
#include "base/clock.h"
#include "base/dlist.h"
#include "base/hash_table.h"
#include "base/slist.h"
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

/// What applying a WEXAOPT_RESOLVE list left in a cache. Applying the same texts again would
/// change nothing for as long as no entry under a name that they give has changed since, and the
/// clock still reads the second that the list's non-permanent entries were made in.
class applied_resolve_list {
public:
  explicit applied_resolve_list(std::time_t now) : now_(now) {}

  /// Takes the next text of the list.
  void add_text(std::string_view text);
  /// The text just taken adds or removes this name's entry.
  void add_name(std::string_view host, int port, bool permanent);
  bool names(std::string_view key) const { return keys_.find(key) != nullptr; }
  bool still_holds(slist_view texts, std::time_t now) const;

  bool wildcard = false; ///< What the list makes of a transfer's wildcard_resolve.

private:
  string texts_; ///< Each ends with a NUL, which no text holds.
  hash_table<string, bool> keys_{7, table_growth::with_size};
  std::time_t now_;
  bool ages_ = false;
};

/// Names are compared without regard to case. A negative lifetime is for ever. The table grows
/// with its entries, and those that can go stale are also in order of age, so that a prune costs
/// nothing for the entries that stay.
class dns_cache {
public:
  static constexpr std::size_t max_entries = 29999;

  explicit dns_cache(std::size_t slot_count) : entries_(slot_count, table_growth::with_size) {}

  /// Takes the place of any entry for the same host and port.
  dns_entry_ptr add(dns_entry entry);
  dns_entry_ptr find(std::string_view host, int port);
  /// Tells whether there was such an entry.
  bool erase(std::string_view host, int port);
  /// Drops the stale entries, and then the oldest for as long as there are too many.
  void prune(std::time_t now, seconds lifetime) noexcept;
  void clear() noexcept;
  std::size_t size() const { return entries_.size(); }

  /// Null once anything has changed an entry that the last list applied here names.
  const applied_resolve_list* resolve_list() const {
    return resolve_list_ ? &*resolve_list_ : nullptr;
  }
  void set_resolve_list(std::optional<applied_resolve_list> list) noexcept {
    resolve_list_ = std::move(list);
  }

private:
  struct cached {
    explicit cached(dns_entry_ptr made) : entry(std::move(made)) {}

    dns_entry_ptr entry;
    const string* key = nullptr; ///< The table's.
    dlist_node<cached> by_age{*this};
  };

  void age_in_order(cached& added) noexcept;
  /// Drops the oldest entry of those that can go stale.
  void erase_oldest() noexcept;
  void changed(std::string_view key) noexcept;

  hash_table<string, cached> entries_;
  dlist<cached> by_age_; ///< The entries that can go stale, the oldest first.
  std::optional<applied_resolve_list> resolve_list_;
};

/// The cache that a transfer uses, under the share's lock. The transfer is in a multi handle.
class [[nodiscard]] locked_dns_cache {
public:
  explicit locked_dns_cache(WEXA& transfer);

  dns_cache* operator->() const { return &cache_; }
  dns_cache& operator*() const { return cache_; }

private:
  share_lock lock_;
  dns_cache& cache_;
};

} // namespace wexa
