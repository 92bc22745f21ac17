// TLS sessions that later connections can resume, in whatever form the backend gave them.
#pragma once

#include <optional>
#include <string_view>

#include "base/text.h"
#include "transfer/tls_config.h"
#include "url/scheme.h"

namespace wexa {

/// Where a connection leads, and by which route.
struct session_destination {
  /// Names are compared without regard to case.
  bool matches(const session_destination& other) const;

  const wexa::scheme* scheme;
  string host;
  int port;
  optional_text connect_to_host;
  std::optional<int> connect_to_port;
};

/// Holds one session for each destination and settings. When it is full, the session that was
/// added or found longest ago makes room.
class session_cache : public allocated {
public:
  explicit session_cache(std::size_t capacity) : capacity_(capacity) {}

  optional_text get(const session_destination& destination, const tls_config& config);
  void add(const session_destination& destination, const tls_config& config, string session);
  /// Tells whether there was one.
  bool kill(const session_destination& destination, const tls_config& config);

private:
  struct session_entry {
    session_destination destination;
    tls_config config;
    string session;
  };

  /// Makes it the last entry.
  session_entry* touch(const session_destination& destination, const tls_config& config);

  vector<session_entry> entries_; ///< The least recently used comes first.
  std::size_t capacity_;
};

} // namespace wexa
