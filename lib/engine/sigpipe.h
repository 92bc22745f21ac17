// Keeps a write to a closed socket from killing the process.
#pragma once

#include <csignal>
#include <optional>

#include <wexa/types.h>

namespace wexa {

/// Ignores SIGPIPE while it lives, except for transfers that have WEXAOPT_NO_SIGNAL.
class [[nodiscard]] sigpipe_guard {
public:
  sigpipe_guard() = default;
  explicit sigpipe_guard(const WEXA& transfer) { apply(transfer); }
  sigpipe_guard(const sigpipe_guard&) = delete;
  sigpipe_guard& operator=(const sigpipe_guard&) = delete;
  ~sigpipe_guard() { restore(); }

  /// Follows the setting of the transfer that is worked on next.
  void apply(const WEXA& transfer) noexcept;

private:
  void restore() noexcept;

  std::optional<struct sigaction> saved_action_;
};

} // namespace wexa
