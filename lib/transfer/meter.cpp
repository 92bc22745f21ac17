/*
 * Turns the counters in transfer.progress into one line of text on the error stream. Percentages
 * and time estimates are worked out for the download and the upload separately, then joined into
 * the totals. It changes no counters, just the flag that the header has been written.
 */
#include "transfer/meter.h"

#include "transfer/transfer.h"
#include "wexax/meter_text.h"
#include "wexax/number.h"

namespace wexa {
namespace {

// Above 10000 it divides first, so that multiplying by 100 cannot overflow: 5000 of 20000 is 5000
// / 200 = 25.
wexa_off_t percent(wexa_off_t expected, wexa_off_t current) {
  if (expected <= 0)
    return 0;
  return expected > 10000 ? current / (expected / 100) : current * 100 / expected;
}

struct estimate {
  wexa_off_t seconds = 0;
  wexa_off_t percent = 0;
};

// The seconds are for the whole transfer, not for what remains: 1000 bytes at 100 a second give
// 10. Without a size or a speed both values stay 0.
estimate estimate_for(const direction_progress& direction) {
  if (!direction.expected || direction.average_speed <= 0)
    return {};
  return {*direction.expected / direction.average_speed,
          percent(*direction.expected, direction.bytes)};
}

void write_header(const WEXA& transfer) {
  std::FILE* stream = transfer.set.error_stream;
  if (transfer.state.resume_from != 0)
    print(stream, "** Resuming transfer from byte position %lld\n", transfer.state.resume_from);
  print(stream,
        "  %% Total    %% Received %% Xferd  Average Speed   Time    Time     Time  Current\n"
        "                                 Dload  Upload   Total   Spent    Left  Speed\n");
}

} // namespace

void meter_write(WEXA& transfer) {
  auto& progress = transfer.progress;
  if (!std::exchange(progress.meter_header_written, true))
    write_header(transfer);

  const auto& down = progress.download;
  const auto& up = progress.upload;
  const auto down_estimate = estimate_for(down);
  const auto up_estimate = estimate_for(up);
  // The directions are taken to run side by side, so the longer estimate counts.
  const auto total_time = std::max(down_estimate.seconds, up_estimate.seconds);
  const wexa_off_t time_spent = std::chrono::duration_cast<seconds>(progress.times.total).count();
  // The peer chooses the download's size, and may choose the largest there is.
  const auto up_total = up.expected.value_or(up.bytes);
  // A direction of unknown size counts with the bytes it has moved so far. Capping the download at
  // max_offset - up_total keeps the sum within range.
  const auto total = std::min(down.expected.value_or(down.bytes), max_offset - up_total) + up_total;

  const fixed_text<128> line(
      "\r%3lld %s  %3lld %s  %3lld %s  %s  %s %s %s %s %s", percent(total, down.bytes + up.bytes),
      size_text(total), down_estimate.percent, size_text(down.bytes), up_estimate.percent,
      size_text(up.bytes), size_text(down.average_speed), size_text(up.average_speed),
      time_text(total_time), time_text(time_spent),
      time_text(total_time > 0 ? total_time - time_spent : 0), size_text(progress.current_speed));
  std::fputs(line.c_str(), transfer.set.error_stream);
  // The line starts with a carriage return and has no newline, so a buffered stream might not show
  // it without a flush.
  std::fflush(transfer.set.error_stream);
}

} // namespace wexa
