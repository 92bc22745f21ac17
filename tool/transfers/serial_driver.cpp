/*
 * Runs the transfers one after another. The front item of the list is prepared, performed unless
 * it is settled already, finished and dropped; only then is the source asked for the next one, and
 * an empty list ends the run.
 */
#include <thread>

#include "config/messages.h"
#include "transfers/attempt.h"
#include "transfers/drivers.h"

namespace tool {
namespace {

void wait_for_rate(const global_config& global, run_clock::time_point last_start) {
  // Rounding down keeps the wait from falling short: at 1000 ms per transfer, 300.7 ms spent leave
  // a sleep of 700.
  const auto spent = std::chrono::floor<std::chrono::milliseconds>(run_clock::now() - last_start);
  if (spent >= global.ms_per_transfer)
    return;
  const auto wait = global.ms_per_transfer - spent;
  tool_note(global, "Transfer took %ld ms, waits %ldms as set by --rate", spent, wait);
  std::this_thread::sleep_for(wait);
}

} // namespace

WEXAcode run_serial(const global_config& global, transfer_source& source, transfer_list& items) {
  WEXAcode result = WEXAE_OK;
  while (!items.empty()) {
    transfer_item& item = items.front();
    const auto start = run_clock::now();
    if (const WEXAcode code = item.settled ? WEXAE_OK : prepare_transfer_start(item)) {
      item.settled = code;
      return result ? result : code;
    }
    const attempt_end end =
        finish_transfer(item, item.settled ? *item.settled : wexa_easy_perform(item.handle.get()));
    result = end.result;
    // The item stays at the front, so the next pass prepares it again and takes a new start time
    // for the rate.
    if (end.retry_in) {
      std::this_thread::sleep_for(*end.retry_in);
      continue;
    }
    items.pop_front();
    if (stops_run(global, result))
      break;
    if (const WEXAcode code = source.create_next_transfer(items))
      return code;
    if (!items.empty())
      wait_for_rate(global, start);
  }
  return result;
}

} // namespace tool
