/*
 * Keeps a transfer's byte counts, speeds and phase times, and acts on them. progress_update()
 * refreshes the counters, then asks the program's callback or draws the meter; a sample of the
 * byte counts is added when the clock's second changes. Current speed comes from that ring of
 * samples, and low_speed_check() judges it. Rate limits use a separate window in each direction,
 * which ratelimit() moves and limit_wait() reads. progress_start() opens the whole transfer,
 * progress_start_request() a request within it.
 */
#include "transfer/progress.h"

#include "transfer/meter.h"
#include "transfer/trace.h"
#include "wexax/number.h"

namespace wexa {
namespace {

constexpr milliseconds limit_window = 3s;
constexpr milliseconds low_speed_interval = 1s;

/// `amount` * `factor` / `divisor`, less exactly where the product would overflow.
wexa_off_t scale(wexa_off_t amount, wexa_off_t factor, wexa_off_t divisor) {
  // The factor must be positive. With factor 1000 and divisor 5000, an amount too large to
  // multiply is divided by 5 instead. If the divisor is smaller than the factor, the answer is
  // max_offset.
  if (amount < max_offset / factor)
    return amount * factor / divisor;
  return divisor >= factor ? amount / (divisor / factor) : max_offset;
}

// The period's denominator is the number of ticks in a second, so 3000 bytes in 1500 ms give 3000
// * 1000 / 1500 = 2000 a second. A time of 0 counts as one tick, which avoids a division by zero.
template <class Duration>
wexa_off_t speed_of(wexa_off_t bytes, Duration time) {
  return scale(bytes, Duration::period::den, std::max<wexa_off_t>(time.count(), 1));
}

void add_sample(progress_state& progress, time_stamp now) {
  auto& samples = progress.samples;
  const auto bytes = progress.download.bytes + progress.upload.bytes;
  // The count keeps growing and its remainder picks the slot. Were the ring 6 long, the eighth
  // sample would go to slot 7 % 6 = 1, leaving slot 8 % 6 = 2 as the oldest.
  samples[progress.sample_count++ % samples.size()] = {bytes, now};
  // A single sample spans no time, so the average speeds stand in for the current one.
  if (progress.sample_count == 1) {
    progress.current_speed = progress.download.average_speed + progress.upload.average_speed;
    return;
  }
  const auto& oldest =
      samples[progress.sample_count < samples.size() ? 0 : progress.sample_count % samples.size()];
  progress.current_speed = speed_of(bytes - oldest.bytes, clock_diff_ms(now, oldest.time));
}

/// Tells whether a new second has begun, and with it the meter is due.
bool update_counters(progress_state& progress, time_stamp now) {
  progress.times.total = clock_diff_us(now, progress.start);
  for (auto* direction : {&progress.download, &progress.upload})
    direction->average_speed = speed_of(direction->bytes, progress.times.total);
  // Within the same second the totals and averages are still refreshed, but no sample is taken, so
  // the ring covers seconds and not calls.
  if (std::exchange(progress.last_sample_second, now.second) == now.second)
    return false;
  add_sample(progress, now);
  return true;
}

bool has_callback(const settings& set) {
  return set.xferinfo_function || set.progress_function;
}

// Needs one of the two callbacks to be set, as has_callback() tells; the one taking integers is
// preferred. An unknown size is passed as 0.
int call_progress_callback(WEXA& transfer) {
  const auto& set = transfer.set;
  const auto& down = transfer.progress.download;
  const auto& up = transfer.progress.upload;
  const auto down_total = down.expected.value_or(0);
  const auto up_total = up.expected.value_or(0);
  const callback_scope scope(transfer);
  if (set.xferinfo_function)
    return set.xferinfo_function(set.progress_data, down_total, down.bytes, up_total, up.bytes);
  return set.progress_function(set.progress_data, static_cast<double>(down_total),
                               static_cast<double>(down.bytes), static_cast<double>(up_total),
                               static_cast<double>(up.bytes));
}

// Starts a new window once the old one is 3 seconds long, so that a slow stretch long ago does not
// allow a burst now. Without a limit the window stays.
void move_window(direction_progress& direction, wexa_off_t limit, time_stamp now) {
  if (limit > 0 && clock_diff_ms(now, direction.window_start) >= limit_window) {
    direction.window_start = now;
    direction.window_bytes = direction.bytes;
  }
}

} // namespace

milliseconds direction_progress::limit_wait(wexa_off_t limit, time_stamp now) const {
  const auto moved = bytes - window_bytes;
  if (limit <= 0 || moved <= 0)
    return 0ms;
  // The least time the moved bytes may take: 3000 bytes at a limit of 1000 a second need 3000 ms,
  // so after 1200 ms the wait is 1800 ms.
  const milliseconds least_time(scale(moved, std::milli::den, limit));
  const auto elapsed = std::max(clock_diff_ms_ceil(now, window_start), 0ms);
  return std::max(least_time - elapsed, 0ms);
}

time_stamp progress_stamp(WEXA& transfer, progress_timer timer, time_stamp now) {
  auto& progress = transfer.progress;
  auto& times = progress.times;
  // A phase that was passed through never reads as 0.
  const auto into_request = std::max(clock_diff_us(now, progress.request_start), 1us);
  // Phases measured from the request's start are added up, so a transfer with several requests
  // reports their sum. Queue and redirect times are assigned, as they run from an earlier starting
  // point.
  switch (timer) {
  case progress_timer::operation_start:
    progress.operation_start = now;
    break;
  case progress_timer::request_start:
    progress.request_start = now;
    progress.forget_request();
    break;
  case progress_timer::queue:
    times.queue = clock_diff_us(now, progress.operation_start);
    break;
  case progress_timer::name_lookup:
    times.name_lookup += into_request;
    break;
  case progress_timer::connect:
    times.connect += into_request;
    break;
  case progress_timer::app_connect:
    times.app_connect += into_request;
    break;
  case progress_timer::pre_transfer:
    times.pre_transfer += into_request;
    progress.request_made = true;
    // Settles a post_transfer stamp that came before the request counted as made, giving it the
    // same time as pre_transfer.
    if (std::exchange(progress.post_transfer_due, false))
      times.post_transfer += into_request;
    break;
  case progress_timer::start_transfer:
    // What came before the request was made, such as FTP's replies to the login, is not its answer.
    if (progress.request_made && !std::exchange(progress.first_byte_stamped, true))
      times.start_transfer += into_request;
    break;
  case progress_timer::post_transfer:
    // A request that went out whole with its head ended its sending as the transfer began.
    if (!progress.request_made)
      progress.post_transfer_due = true;
    else
      times.post_transfer += into_request;
    break;
  case progress_timer::accept_start:
    progress.accept_start = now;
    break;
  case progress_timer::redirect:
    times.redirect = clock_diff_us(now, progress.start);
    break;
  }
  return now;
}

void progress_start(WEXA& transfer) {
  auto& progress = transfer.progress;
  progress.start = clock_now();
  // Both directions start from their defaults, which drops sizes and counts of an earlier
  // transfer.
  progress.download = progress.upload = {.window_start = progress.start};
  progress.sample_count = 0;
  progress.forget_request();
}

void progress_start_request(WEXA& transfer, time_stamp now) {
  for (auto* direction : {&transfer.progress.download, &transfer.progress.upload}) {
    // The count and the window's base go to 0 together; otherwise limit_wait() would see a
    // negative amount moved and not limit at all.
    direction->bytes = direction->window_bytes = 0;
    direction->window_start = now;
  }
  low_speed_reset(transfer);
}

void progress_reset(WEXA& transfer) {
  transfer.progress.download.expected.reset();
  transfer.progress.upload.expected.reset();
}

WEXAcode progress_update(WEXA& transfer, time_stamp now) {
  // Done even when progress is switched off, because the low speed check needs the current speed.
  const bool meter_due = update_counters(transfer.progress, now);
  if (transfer.set.no_progress)
    return WEXAE_OK;
  // Having no callback is treated like a callback that asks for the library's meter.
  const int answer =
      has_callback(transfer.set) ? call_progress_callback(transfer) : WEXA_PROGRESSFUNC_METER;
  transfer.progress.meter_by_library = answer == WEXA_PROGRESSFUNC_METER;
  // An answer of 0 goes on without the meter, and another value aborts the transfer.
  if (answer != WEXA_PROGRESSFUNC_METER)
    return answer == 0 ? WEXAE_OK : fail(transfer, WEXAE_ABORTED, "Callback aborted");
  if (meter_due)
    meter_write(transfer);
  return WEXAE_OK;
}

void progress_update_nometer(WEXA& transfer) {
  update_counters(transfer.progress, clock_now());
}

WEXAcode progress_finish(WEXA& transfer) {
  // Forgets the last second, so that the final update takes a sample and draws the meter even if
  // one was drawn just before.
  transfer.progress.last_sample_second = 0;
  if (const auto code = progress_update(transfer))
    return code;
  // A callback that lets the library show its meter leaves the meter's line to end as well.
  if (!transfer.set.no_progress && transfer.progress.meter_by_library)
    std::fputc('\n', transfer.set.error_stream);
  transfer.progress.sample_count = 0;
  return WEXAE_OK;
}

void ratelimit(WEXA& transfer, time_stamp now) {
  move_window(transfer.progress.download, transfer.set.max_recv_speed, now);
  move_window(transfer.progress.upload, transfer.set.max_send_speed, now);
}

void low_speed_reset(WEXA& transfer) {
  transfer.progress.low_speed_start = {};
}

// Fails once the speed has stayed below the limit for the whole time allowed. With a limit of 100
// and 30 seconds, a speed of 50 first seen at second 10 fails at second 40, unless a check in
// between finds 100 or more and clears the start.
WEXAcode low_speed_check(WEXA& transfer, time_stamp now) {
  const auto& set = transfer.set;
  auto& progress = transfer.progress;
  if (transfer.req.recv_paused)
    return WEXAE_OK;
  // A new request zeroes the byte counts while older samples keep theirs, so the current speed can
  // be negative. That says nothing about slowness and is passed over.
  if (progress.current_speed >= 0 && set.low_speed_time > 0s) {
    auto& start = progress.low_speed_start;
    if (progress.current_speed >= set.low_speed_limit)
      start = {};
    else if (!start)
      start = now;
    else if (std::chrono::duration_cast<seconds>(clock_diff_ms(now, start)) >= set.low_speed_time)
      return fail(transfer, WEXAE_TIMED_OUT,
                  "Operation too slow. Less than %ld bytes/sec transferred the last %ld seconds",
                  set.low_speed_limit, set.low_speed_time);
  }
  // Sets the timer again so that a transfer on which nothing arrives is still checked a second
  // later.
  if (set.low_speed_limit > 0)
    timer_start_at(transfer, now, low_speed_interval, timer_id::low_speed);
  return WEXAE_OK;
}

} // namespace wexa
