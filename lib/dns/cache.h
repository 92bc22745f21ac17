// Resolved hosts, and the cache of them that a multi handle or a share handle keeps.
#pragma once

#include <ctime>
#include <memory>

#include "base/address.h"
#include "base/hash_table.h"
#include "base/text.h"

namespace wexa {

struct dns_entry {
  address_list addresses;
  std::time_t timestamp = 0; ///< When it was made; 0 for one that never goes stale.
  string host;
  int port = 0;
};

/// An entry lives for as long as the cache or any user holds it.
using dns_entry_ptr = std::shared_ptr<const dns_entry>;

class dns_cache {
public:
  explicit dns_cache(std::size_t slot_count) : entries_(slot_count) {}

  void clear() noexcept { entries_.clear(); }

private:
  hash_table<string, dns_entry_ptr> entries_;
};

} // namespace wexa
