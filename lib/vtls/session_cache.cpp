/*
 * Keeps sessions in a vector ordered by use and searched from front to back. The public methods
 * all start with touch(), which moves a match to the end, so the front is what add() evicts.
 */
#include "vtls/session_cache.h"

#include <algorithm>

namespace wexa {

bool session_destination::matches(const session_destination& other) const {
  // Schemes are compared by address. An absent connect_to_port equals only another absent one, not
  // port 0.
  return scheme == other.scheme && equal_ignoring_case(host, other.host) && port == other.port &&
         equal_ignoring_case(view_or_empty(connect_to_host),
                             view_or_empty(other.connect_to_host)) &&
         connect_to_port == other.connect_to_port;
}

optional_text session_cache::get(const session_destination& destination, const tls_config& config) {
  const session_entry* entry = touch(destination, config);
  return entry ? optional_text(entry->session) : std::nullopt;
}

void session_cache::add(const session_destination& destination, const tls_config& config,
                        string session) {
  if (session_entry* entry = touch(destination, config)) {
    entry->session = std::move(session);
    return;
  }
  entries_.push_back({destination, config.clone(), std::move(session)});
  // Checked after the insertion: with a capacity of 5, the sixth entry pushes out the first, and a
  // capacity of 0 keeps nothing.
  if (entries_.size() > capacity_)
    entries_.erase(entries_.begin());
}

bool session_cache::kill(const session_destination& destination, const tls_config& config) {
  if (!touch(destination, config))
    return false;
  // touch() has just moved the match to the end.
  entries_.pop_back();
  return true;
}

auto session_cache::touch(const session_destination& destination, const tls_config& config)
    -> session_entry* {
  const auto found = std::ranges::find_if(entries_, [&](const session_entry& entry) {
    return entry.destination.matches(destination) && entry.config.matches(config);
  });
  if (found == entries_.end())
    return nullptr;
  // Touching B in A B C D gives A C D B. The pointer holds only until the vector next changes.
  std::rotate(found, found + 1, entries_.end());
  return &entries_.back();
}

} // namespace wexa
