// What the library's progress callback reports about one transfer.
#pragma once

#include <chrono>

#include <wexa/types.h>

#include "wexax/number.h"

namespace tool {

using meter_clock = std::chrono::steady_clock;

/// A total is 0 while it is unknown.
struct progress_figures {
  wexa_off_t dl_total = 0;
  wexa_off_t dl_now = 0;
  wexa_off_t ul_total = 0;
  wexa_off_t ul_now = 0;
};

/// Adds two sizes. Servers announce them, so the sum may be more than an offset holds.
constexpr wexa_off_t add_sizes(wexa_off_t a, wexa_off_t b) {
  return b > wexax::max_offset - a ? wexax::max_offset : a + b;
}

} // namespace tool
