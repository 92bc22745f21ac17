#include "report/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "config/terminal.h"
#include "wexax/format.h"

namespace tool {
namespace {

constexpr std::chrono::milliseconds redraw_interval{100};
constexpr int min_width = 20;
constexpr int max_width = 400;
constexpr int percentage_width = 7; // " 100.0%"

constexpr std::string_view marker = "-=O=-";
constexpr int wave_period = 200;
constexpr int wave_height = 1000000;
constexpr int wave_trough = 150; // where the marks are at the left edge
constexpr int wave_step = 2;
constexpr int mark_lags[] = {0, 5, 10, 15};

/// A sine wave from 0 to just below `wave_height`.
int wave(int tick) {
  constexpr double full_turn = 6.283;
  const double angle = full_turn * (tick % wave_period + 1) / wave_period;
  return static_cast<int>((1 + std::sin(angle)) * wave_height / 2);
}

} // namespace

progress_bar::progress_bar(std::FILE* out, wexa_off_t initial_size)
    : out_(out), initial_size_(std::max<wexa_off_t>(initial_size, 0)), tick_(wave_trough) {}

void progress_bar::update(const progress_figures& figures, meter_clock::time_point now) {
  // The resume offset alone is no total: it would show as 100% before the server has answered.
  const auto expected = add_sizes(figures.dl_total, figures.ul_total);
  const auto total = expected ? add_sizes(expected, initial_size_) : 0;
  const auto point = add_sizes(add_sizes(figures.dl_now, figures.ul_now), initial_size_);
  const bool moved = point != prev_point_;
  const bool too_soon = now - prev_time_ < redraw_interval;
  if (started_ && (total ? !moved || (too_soon && point < total) : too_soon))
    return;

  const int width = std::clamp(static_cast<int>(terminal_columns()), min_width, max_width);
  if (total && moved)
    draw_bar(width, point, std::max(total, point));
  else if (started_)
    draw_animation(width, moved);
  std::fflush(out_);
  started_ = true;
  prev_point_ = point;
  prev_time_ = now;
}

void progress_bar::finish() const {
  if (started_)
    std::fputc('\n', out_);
}

void progress_bar::draw_bar(int width, wexa_off_t point, wexa_off_t total) const {
  const double fraction = static_cast<double>(point) / static_cast<double>(total);
  const int bar_width = width - percentage_width;
  const std::string filled(static_cast<std::size_t>(bar_width * fraction), '#');
  std::fputs(wexax::format("\r%-*s %5.1f%%", bar_width, filled, fraction * 100).c_str(), out_);
}

void progress_bar::draw_animation(int width, bool moved) {
  const int last_pos = width - static_cast<int>(marker.size()) - 1;
  std::string line(width, ' ');
  line.replace(std::min(bar_pos_, last_pos), marker.size(), marker); // the window may have shrunk
  for (const int lag : mark_lags)
    line[wave(tick_ + lag) / (wave_height / (width - 2))] = '#';
  std::fputs(('\r' + line).c_str(), out_);

  tick_ = (tick_ + wave_step) % wave_period;
  if (moved)
    bar_pos_ += bar_step_;
  if (bar_pos_ >= last_pos || bar_pos_ < 0) {
    bar_step_ = bar_pos_ < 0 ? 1 : -1;
    bar_pos_ = std::clamp(bar_pos_, 0, last_pos);
  }
}

} // namespace tool
