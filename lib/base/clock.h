// Readings of the clocks, and the time between them.
#pragma once

#include <chrono>
#include <compare>
#include <ctime>

namespace wexa {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;
using namespace std::chrono_literals;

/// A reading of the monotonic clock, which setting the time of day does not move. It measures
/// durations, time-outs and speeds; it is no calendar time and never leaves the library as one.
/// The default value means "not set".
struct time_stamp {
  std::time_t second = 0;
  int microsecond = 0;

  explicit operator bool() const { return second != 0 || microsecond != 0; }
  auto operator<=>(const time_stamp&) const = default; // NOLINT(modernize-use-nullptr)
};

time_stamp clock_now();

/// The time of day, in seconds since 1970, for what is compared with dates.
std::time_t calendar_now();

/// The delay must not be negative.
time_stamp operator+(time_stamp start, milliseconds delay);

// The differences saturate instead of overflowing.
milliseconds clock_diff_ms(time_stamp newer, time_stamp older);
milliseconds clock_diff_ms_ceil(time_stamp newer, time_stamp older);
microseconds clock_diff_us(time_stamp newer, time_stamp older);

inline milliseconds elapsed_ms(time_stamp since) {
  return clock_diff_ms(clock_now(), since);
}

} // namespace wexa
