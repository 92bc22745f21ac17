#include "report/parallel_meter.h"

#include <algorithm>

#include "wexax/format.h"
#include "wexax/meter_text.h"

namespace tool {
namespace {

using namespace std::chrono_literals;
using wexax::size_text;
using wexax::time_text;

constexpr auto line_interval = 500ms;
constexpr std::size_t speed_samples = 10;

void add_to(progress_figures& sum, const progress_figures& one) {
  sum.dl_total = add_sizes(sum.dl_total, one.dl_total);
  sum.ul_total = add_sizes(sum.ul_total, one.ul_total);
  sum.dl_now += one.dl_now;
  sum.ul_now += one.ul_now;
}

/// One unknown total makes the sum of that direction unknown.
progress_figures sum_up(progress_figures sum, const std::vector<progress_figures>& listed) {
  for (const auto& one : listed)
    add_to(sum, one);
  for (const auto total : {&progress_figures::dl_total, &progress_figures::ul_total})
    if (std::ranges::find(listed, 0, total) != listed.end())
      sum.*total = 0;
  return sum;
}

wexax::fixed_text<4> percentage_text(wexa_off_t part, wexa_off_t total) {
  return total ? wexax::fixed_text<4>("%3lld", part * 100 / total) : wexax::fixed_text<4>("--");
}

} // namespace

bool parallel_meter::due(time_point now) const {
  return !last_line_ || now - *last_line_ > line_interval;
}

void parallel_meter::draw(const run_snapshot& run, bool final, time_point now) {
  if (!last_line_)
    std::fputs("DL% UL%  Dled  Uled  Xfers  Live Total     Current  Left    Speed\n", out_);
  last_line_ = now;

  const auto sum = sum_up(finished_, run.listed);
  const auto speed = measure_speed({sum.dl_now, sum.ul_now, now});
  const bool can_estimate = sum.dl_total > 0 && speed > 0;
  const auto line = wexax::format(
      "\r%-3s %-3s %s %s %5lld %5lld  %s %s %s %s %5s", percentage_text(sum.dl_now, sum.dl_total),
      percentage_text(sum.ul_now, sum.ul_total), size_text(sum.dl_now), size_text(sum.ul_now),
      run.created, run.live, time_text(can_estimate ? sum.dl_total / speed : 0),
      time_text((now - started_) / 1s),
      time_text(can_estimate ? (sum.dl_total - sum.dl_now) / speed : 0), size_text(speed),
      final ? "\n" : "");
  std::fputs(line.c_str(), out_);
  std::fflush(out_);
}

void parallel_meter::finish(progress_figures& figures) {
  // Bytes that came without an announced size would otherwise push the share past 100%.
  figures.dl_total = std::max(figures.dl_total, figures.dl_now);
  figures.ul_total = std::max(figures.ul_total, figures.ul_now);
  add_to(finished_, std::exchange(figures, {}));
}

/// The faster direction's bytes a second, over the latest samples or else since the start.
wexa_off_t parallel_meter::measure_speed(const speed_sample& latest) {
  samples_.push_back(latest);
  speed_sample base{0, 0, started_};
  if (samples_.size() == speed_samples) {
    base = samples_.front();
    samples_.pop_front();
  }
  // A redirect starts a transfer's counts anew, so the sums can go down.
  const auto bytes =
      std::max({latest.downloaded - base.downloaded, latest.uploaded - base.uploaded, 0LL});
  return bytes * (1s / 1ms) / std::max<long long>((latest.time - base.time) / 1ms, 1);
}

} // namespace tool
