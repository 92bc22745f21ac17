// The display of --progress-bar: a bar, or an animation while the size is unknown.
#pragma once

#include <cstdio>

#include "report/progress_figures.h"

namespace tool {

class progress_bar {
public:
  /// `initial_size` is the offset at which the transfer resumes; a negative one counts as 0.
  explicit progress_bar(std::FILE* out, wexa_off_t initial_size = 0);

  /// Redraws, at most ten times a second until the transfer is complete.
  void update(const progress_figures& figures, meter_clock::time_point now = meter_clock::now());

  /// Ends the line, if there was an update.
  void finish() const;

private:
  void draw_bar(int width, wexa_off_t point, wexa_off_t total) const;
  void draw_animation(int width, bool moved);

  std::FILE* out_;
  wexa_off_t initial_size_;
  bool started_ = false;
  wexa_off_t prev_point_ = 0;
  meter_clock::time_point prev_time_;
  int tick_;
  int bar_pos_ = 0;
  int bar_step_ = 1;
};

} // namespace tool
