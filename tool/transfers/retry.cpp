/*
 * Sorts the end of an attempt into a reason to retry, or none, and works out the wait.
 * calls_for_retry() changes nothing, while plan_retry() uses up one retry and, without a fixed
 * delay, lengthens the next wait. plan_retry() checks neither the retries left nor the reason, so
 * calls_for_retry() has to agree first.
 */
#include "transfers/retry.h"

#include <algorithm>
#include <cerrno>

#include "config/messages.h"
#include "options/parameters.h"

namespace tool {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr milliseconds first_delay = 1s;
constexpr milliseconds longest_delay = 10min;

constexpr WEXAcode timeouts[] = {WEXAE_TIMED_OUT, WEXAE_HOST_UNRESOLVED, WEXAE_PROXY_UNRESOLVED,
                                 WEXAE_FTP_ACCEPT_TIMEOUT};
constexpr long transient_http_statuses[] = {408, 429, 500, 502, 503, 504};
constexpr long transient_ftp_class = 4;

enum class retry_reason { none, all_errors, timeout, refused, http_error, ftp_error };

// Indexed by retry_reason, so both lists must keep the same order.
constexpr std::string_view reason_texts[] = {
    "", "(retrying all errors)", ": timeout", ": connection refused", ": HTTP error", ": FTP error",
};

retry_reason transient_reason(const operation_config& config, const attempt_outcome& outcome) {
  if (std::ranges::count(timeouts, outcome.result))
    return retry_reason::timeout;
  if (config.retry_connrefused && outcome.result == WEXAE_CONNECT_FAILED)
    return outcome.os_error == ECONNREFUSED ? retry_reason::refused : retry_reason::none;

  // A 503 over HTTP is retried even when the result is WEXAE_OK. An FTP reply counts only after
  // other failures: 421 / 100 is 4 and is retried, 530 / 100 is 5 and is not.
  if (outcome.result == WEXAE_OK || outcome.result == WEXAE_HTTP_ERROR_STATUS) {
    const bool transient = (outcome.scheme == "http" || outcome.scheme == "https") &&
                           std::ranges::count(transient_http_statuses, outcome.response_code);
    return transient ? retry_reason::http_error : retry_reason::none;
  }
  const bool transient = (outcome.scheme == "ftp" || outcome.scheme == "ftps") &&
                         outcome.response_code / 100 == transient_ftp_class;
  return transient ? retry_reason::ftp_error : retry_reason::none;
}

retry_reason reason_for(const operation_config& config, const attempt_outcome& outcome) {
  const retry_reason reason = transient_reason(config, outcome);
  // Needs a failed result: a 404 that ended in WEXAE_OK is not retried even with retry_all_errors.
  if (reason == retry_reason::none && outcome.result && config.retry_all_errors)
    return retry_reason::all_errors;
  return reason;
}

} // namespace

retry_schedule::retry_schedule(const operation_config& config)
    : config_(config),
      retry_delay_(config.retry_delay ? seconds(config.retry_delay) : first_delay) {}

bool retry_schedule::calls_for_retry(const attempt_outcome& outcome) const {
  // A retry_max_time of 0 sets no limit.
  const bool in_time =
      !config_.retry_max_time || outcome.time_spent < seconds(config_.retry_max_time);
  return retry_count_ < config_.retry && in_time &&
         reason_for(config_, outcome) != retry_reason::none;
}

std::optional<milliseconds> retry_schedule::plan_retry(const attempt_outcome& outcome) {
  const retry_reason reason = reason_for(config_, outcome);
  milliseconds wait = retry_delay_;
  if (reason == retry_reason::http_error && outcome.retry_after > 0) {
    // With a limit of 60 s and 45.9 s spent, 60 - 45 leaves 15, so a Retry-After of 20 gives up
    // before the count or the delay changes.
    const auto seconds_left = config_.retry_max_time - outcome.time_spent / 1s;
    if (config_.retry_max_time && outcome.retry_after > seconds_left) {
      tool_warning(config_.global, "The Retry-After: time would make this command line exceed the "
                                   "maximum allowed time for retries.");
      return std::nullopt;
    }
    // Capped before the conversion to milliseconds, which a huge value could overflow. A
    // Retry-After shorter than the planned wait does not cut it.
    wait = outcome.retry_after > max_seconds
               ? milliseconds(max_milliseconds)
               : std::max<milliseconds>(wait, seconds(outcome.retry_after));
  }
  tool_warning(config_.global, "Problem %s. Will retry in %ld seconds. %ld retries left.",
               reason_texts[static_cast<int>(reason)], wait / 1s, config_.retry - retry_count_);
  ++retry_count_;
  // The waits run 1, 2, 4 and so on to 512 s, then stay at 600 s. A Retry-After does not feed into
  // them.
  if (!config_.retry_delay)
    retry_delay_ = std::min(2 * retry_delay_, longest_delay);
  return wait;
}

} // namespace tool
