#include "base/clock.h"

namespace wexa {
namespace {

constexpr int microseconds_per_second = 1000000;

/// The monotonic clock counts from a start that may be only just past, as a new time namespace's
/// can be. Readings are taken as from a second before it, so that none is the unset stamp and none
/// falls in second 0, which the DNS cache and the meter also keep for "none".
constexpr std::time_t monotonic_bias = 1;

/// The whole seconds between two stamps plus `fraction`, or the end of the range beyond it.
template <class Duration>
Duration saturating_diff(time_stamp newer, time_stamp older, int fraction) {
  constexpr auto limit = std::chrono::duration_cast<seconds>(Duration::max());
  const auto whole = seconds(newer.second) - seconds(older.second);
  if (whole >= limit)
    return Duration::max();
  if (whole <= -limit)
    return Duration::min();
  return whole + Duration(fraction);
}

} // namespace

time_stamp clock_now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return {now.tv_sec + monotonic_bias, static_cast<int>(now.tv_nsec / 1000)};
}

std::time_t calendar_now() {
  return std::time(nullptr);
}

time_stamp operator+(time_stamp start, milliseconds delay) {
  const int fraction = start.microsecond + static_cast<int>(delay.count() % 1000) * 1000;
  return {start.second + delay.count() / 1000 + fraction / microseconds_per_second,
          fraction % microseconds_per_second};
}

milliseconds clock_diff_ms(time_stamp newer, time_stamp older) {
  return saturating_diff<milliseconds>(newer, older,
                                       (newer.microsecond - older.microsecond) / 1000);
}

milliseconds clock_diff_ms_ceil(time_stamp newer, time_stamp older) {
  return saturating_diff<milliseconds>(newer, older,
                                       (newer.microsecond - older.microsecond + 999) / 1000);
}

microseconds clock_diff_us(time_stamp newer, time_stamp older) {
  return saturating_diff<microseconds>(newer, older, newer.microsecond - older.microsecond);
}

} // namespace wexa
