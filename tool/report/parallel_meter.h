// The one line that sums up all transfers of a parallel run.
#pragma once

#include <cstdio>
#include <deque>
#include <optional>
#include <vector>

#include "report/progress_figures.h"

namespace tool {

/// The run at one moment.
struct run_snapshot {
  std::vector<progress_figures> listed; ///< Of the transfers that run or wait.
  long long created = 0;                ///< Transfers so far, with the finished ones.
  long long live = 0;                   ///< Transfers that run.
};

/// The caller draws nothing while the command is silent or shows no progress.
class parallel_meter {
public:
  using time_point = meter_clock::time_point;

  explicit parallel_meter(std::FILE* out, time_point started = meter_clock::now())
      : out_(out), started_(started) {}

  /// Whether it is time for a line that is not the final one.
  bool due(time_point now = meter_clock::now()) const;

  /// Draws the line, the first time under its header. The final one is ended.
  void draw(const run_snapshot& run, bool final, time_point now = meter_clock::now());

  /// Moves the figures of an attempt that has ended into the totals, and zeroes them.
  void finish(progress_figures& figures);

private:
  struct speed_sample {
    wexa_off_t downloaded;
    wexa_off_t uploaded;
    time_point time;
  };

  wexa_off_t measure_speed(const speed_sample& latest);

  std::FILE* out_;
  time_point started_;
  std::optional<time_point> last_line_;
  progress_figures finished_;
  std::deque<speed_sample> samples_;
};

} // namespace tool
