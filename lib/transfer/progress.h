// How far a transfer has come and how fast: phase times, counters, speed limits and the meter.
#pragma once

#include <array>
#include <optional>

#include <wexa/codes.h>

#include "base/clock.h"

namespace wexa {

/// The counters of the upload or of the download.
struct direction_progress {
  /// A negative size is an unknown one.
  void expect(wexa_off_t size) { expected = size < 0 ? std::nullopt : std::optional(size); }
  /// How long to hold back to stay within `limit` bytes a second; 0 is no limit.
  milliseconds limit_wait(wexa_off_t limit, time_stamp now) const;

  std::optional<wexa_off_t> expected;
  wexa_off_t bytes = 0;
  wexa_off_t average_speed = 0;
  time_stamp window_start;     ///< The speed limit counts from here...
  wexa_off_t window_bytes = 0; ///< ...when `bytes` stood at this.
};

/// Each counts from the start of a request, and adds up over redirects and retries.
struct phase_times {
  microseconds name_lookup{0};
  microseconds connect{0};
  microseconds app_connect{0};
  microseconds pre_transfer{0};
  microseconds post_transfer{0};
  microseconds start_transfer{0};
  // These three do not add up.
  microseconds queue{0};
  microseconds redirect{0};
  microseconds total{0};
};

struct progress_state {
  struct sample {
    wexa_off_t bytes = 0;
    time_stamp time;
  };

  direction_progress download;
  direction_progress upload;
  wexa_off_t current_speed = 0; ///< Of both directions, over the last few seconds.
  phase_times times;

  time_stamp start;
  time_stamp operation_start; ///< The overall time-out counts from here.
  time_stamp request_start;   ///< The connect time-out counts from here.
  time_stamp accept_start;
  time_stamp low_speed_start; ///< Set while the speed is too low.
  bool first_byte_stamped = false;
  bool request_made = false;      ///< Pre-transfer has been stamped for this request.
  bool post_transfer_due = false; ///< Its sending ended before that, with the request.
  /// For a new request, whose moments are all to come.
  void forget_request() { first_byte_stamped = request_made = post_transfer_due = false; }

  std::array<sample, 6> samples{}; ///< A ring, with one for each second.
  std::size_t sample_count = 0;
  std::time_t last_sample_second = 0;
  bool meter_header_written = false;
  bool meter_by_library = false; ///< At the latest update, so the meter needs its line end.
};

enum class progress_timer {
  operation_start,
  request_start,
  queue,
  name_lookup,
  connect,
  app_connect, ///< The TLS or SSH handshake is done.
  pre_transfer,
  start_transfer,
  post_transfer,
  accept_start,
  redirect
};

/// Records that a moment has come, and returns `now`.
time_stamp progress_stamp(WEXA& transfer, progress_timer timer, time_stamp now = clock_now());

void progress_start(WEXA& transfer);
/// Each request counts its bytes from 0, and so needs speed limit windows of its own.
void progress_start_request(WEXA& transfer, time_stamp now = clock_now());
/// Forgets both expected sizes.
void progress_reset(WEXA& transfer);

/// Brings the speeds up to date, and calls the progress callback or shows the meter. Answers
/// WEXAE_ABORTED when the callback asks for that.
WEXAcode progress_update(WEXA& transfer, time_stamp now = clock_now());
void progress_update_nometer(WEXA& transfer);
/// The last update of a request, which also ends the meter's line.
WEXAcode progress_finish(WEXA& transfer);

/// Starts the speed limits' windows anew once they are a few seconds old.
void ratelimit(WEXA& transfer, time_stamp now);

void low_speed_reset(WEXA& transfer);
/// Answers WEXAE_TIMED_OUT once the transfer has been too slow for too long.
WEXAcode low_speed_check(WEXA& transfer, time_stamp now);

} // namespace wexa
