// Whether a failed attempt is made again, and after how long.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "config/operation_config.h"

namespace tool {

/// How an attempt ended.
struct attempt_outcome {
  WEXAcode result = WEXAE_OK;
  std::string_view scheme; ///< In lower case.
  long response_code = 0;
  long os_error = 0;
  wexa_off_t retry_after = 0;              ///< In seconds.
  std::chrono::milliseconds time_spent{0}; ///< On all attempts so far, and between them.
};

class retry_schedule {
public:
  explicit retry_schedule(const operation_config& config);

  /// Whether the outcome is of a kind that is worth another attempt, and one is left.
  bool calls_for_retry(const attempt_outcome& outcome) const;

  /// Announces that attempt and gives the wait before it; or nothing, when the server asks for a
  /// longer wait than is allowed.
  std::optional<std::chrono::milliseconds> plan_retry(const attempt_outcome& outcome);

  long retry_count() const { return retry_count_; }

private:
  const operation_config& config_;
  std::chrono::milliseconds retry_delay_;
  long retry_count_ = 0;
};

} // namespace tool
