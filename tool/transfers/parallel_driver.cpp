/*
 * Runs many transfers at once on one multi handle, in a single loop. run() fills the free places,
 * then alternates between advance(), which waits for and performs I/O, and collect(), which takes
 * in finished attempts and refills the places. A transfer stays in the caller's list between
 * attempts, and a retry merely gives it a later start_at. Results go through note_result(); once
 * that sets wrap_up_, nothing new starts and the loop goes on just for the attached transfers.
 */
#include <algorithm>
#include <vector>

#include "config/descriptors.h"
#include "report/parallel_meter.h"
#include "transfers/attempt.h"
#include "transfers/callbacks.h"
#include "transfers/drivers.h"
#include "wexax/format.h"

namespace tool {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds longest_poll = 1s;

class parallel_state {
public:
  parallel_state(const global_config& global, transfer_source& source, transfer_list& items)
      : global_(global), source_(source), items_(items), meter_(global.tool_stderr) {}

  WEXAcode run();
  void end_connections() { tool::end_connections(global_, source_.services(), multi_.get()); }

private:
  WEXAcode create_ahead();
  WEXAcode add_more();
  WEXAcode start(transfer_item& item);
  WEXAMcode advance();
  void collect();
  void end_attempt(WEXA* handle, WEXAcode result);
  void note_result(WEXAcode result);
  void draw_meter(bool final);

  const global_config& global_;
  transfer_source& source_;
  transfer_list& items_;
  parallel_meter meter_;
  multi_handle multi_{allocated(wexa_multi_create())};
  // Counts the items whose `added` is true; start() and end_attempt() change both together.
  std::size_t running_transfers_ = 0;
  /// When there is a free place but no transfer to fill it with before this time.
  std::optional<run_clock::time_point> next_start_;
  bool wrap_up_ = false;
  WEXAcode result_ = WEXAE_OK;
  std::vector<wexax::unique_fd> held_; ///< One for each transfer that this round starts.
};

WEXAcode parallel_state::run() {
  if (const WEXAcode code = add_more())
    return code;
  WEXAMcode multi_result = WEXAME_OK;
  while (!multi_result && (running_transfers_ > 0 || (next_start_ && !wrap_up_))) {
    multi_result = advance();
    if (!multi_result)
      collect();
  }
  draw_meter(true);
  if (multi_result)
    return multi_result == WEXAME_OUT_OF_MEMORY ? WEXAE_OUT_OF_MEMORY : WEXAE_BAD_ARGUMENT;
  return result_;
}

WEXAcode parallel_state::create_ahead() {
  return items_.size() < 2 * global_.parallel_max ? source_.create_next_transfer(items_) : WEXAE_OK;
}

/// Starts transfers while there are free places. Each one that leaves the queue brings another. A
/// transfer that cannot start ends alone; one that finds no descriptor free waits, with those
/// after it, until a running one ends.
WEXAcode parallel_state::add_more() {
  // A started transfer may not have opened its socket yet, so the descriptor held for it stays
  // taken until the round ends. Otherwise the next start() could find the same one free.
  const wexax::scope_exit give_back([this] { held_.clear(); });
  const auto now = run_clock::now();
  next_start_.reset();
  WEXAcode code = create_ahead();
  auto item = items_.begin();
  while (!code && !wrap_up_ && item != items_.end() && running_transfers_ < global_.parallel_max) {
    if (item->added) {
      ++item;
    } else if (item->start_at > now) {
      next_start_ = std::min(item->start_at, next_start_.value_or(item->start_at));
      ++item;
    } else if (item->settled) {
      note_result(finish_unstarted(*item, *item->settled));
      // The replacement is created before the erase, so `item` must stay valid while the list
      // grows.
      code = wrap_up_ ? WEXAE_OK : source_.create_next_transfer(items_);
      item = items_.erase(item);
    } else if (const WEXAcode started = start(*item); started == WEXAE_WOULD_BLOCK) {
      break;
    } else if (started) {
      // `item` does not move on, so the next pass takes the settled branch and finishes it there.
      item->settled = started;
    } else {
      code = create_ahead();
    }
  }
  // A time already reached makes advance() poll for 0 ms and collect() call add_more() again.
  // After the first round, a failed creation that does not stop the run thus gets another try,
  // even with nothing running.
  if (code)
    next_start_ = now;
  return code;
}

WEXAcode parallel_state::start(transfer_item& item) {
  // With nothing running, no ending could free a descriptor, so the start goes ahead without one
  // in hand.
  const bool may_wait = running_transfers_ > 0;
  wexax::unique_fd held = hold_descriptor(*item.handle);
  if (!held && may_wait && is_out_of_descriptors(errno))
    return WEXAE_WOULD_BLOCK;
  if (const WEXAcode code = prepare_transfer_start(item, may_wait))
    return code;
  held_.push_back(std::move(held));
  WEXA* handle = item.handle.get();
  const bool attached =
      !wexa_easy_setopt(handle, WEXAOPT_PIPEWAIT, global_.parallel_connect ? 0L : 1L) &&
      !wexa_easy_setopt(handle, WEXAOPT_XFERINFOFUNCTION, callback::note_parallel_progress) &&
      !wexa_easy_setopt(handle, WEXAOPT_XFERINFODATA, &item) &&
      !wexa_easy_setopt(handle, WEXAOPT_NOPROGRESS, 0L) && !wexa_multi_attach(multi_.get(), handle);
  if (!attached)
    return WEXAE_OUT_OF_MEMORY;
  item.added = true;
  ++running_transfers_;
  return WEXAE_OK;
}

WEXAMcode parallel_state::advance() {
  auto wait = longest_poll;
  // Rounding up avoids waking just before the start and polling again for nothing: 250.3 ms
  // becomes 251. A start 5 s away is cut to 1 s, and an overdue one gives 0.
  if (next_start_ && !wrap_up_)
    wait =
        std::clamp(std::chrono::ceil<decltype(wait)>(*next_start_ - run_clock::now()), 0ms, wait);
  const WEXAMcode code =
      wexa_multi_poll_io(multi_.get(), nullptr, 0, static_cast<int>(wait.count()), nullptr);
  return code ? code : wexa_multi_perform(multi_.get(), nullptr);
}

void parallel_state::collect() {
  draw_meter(false);
  bool some_ended = false;
  while (const wexa_message* message = wexa_multi_next_message(multi_.get(), nullptr)) {
    end_attempt(message->transfer, message->result);
    some_ended = true;
  }
  // A transfer that found no descriptor sets no next_start_, so it is the end of another that
  // brings it a new try.
  if (!wrap_up_ && (some_ended || (next_start_ && *next_start_ <= run_clock::now())))
    note_result(add_more());
}

void parallel_state::end_attempt(WEXA* handle, WEXAcode result) {
  // Transfers start from the front of the list, which is short.
  const auto item = std::ranges::find(items_, handle, [](auto& each) { return each.handle.get(); });
  static_cast<void>(wexa_multi_detach(multi_.get(), handle));
  item->added = false;
  --running_transfers_;
  if (item->abort && result == WEXAE_ABORTED)
    wexax::format_to(wexax::buffer_sink(item->error_buffer),
                     "Transfer aborted due to critical error in another transfer");

  const attempt_end end = finish_transfer(*item, result);
  meter_.finish(item->figures);
  if (end.retry_in) {
    // The item keeps its place with `added` false, so add_more() starts it again when due. A wait
    // of 1500 ms counts as 1 s here.
    item->start_at = run_clock::now() + std::chrono::floor<std::chrono::seconds>(*end.retry_in);
  } else {
    items_.erase(item);
    note_result(end.result);
  }
}

/// What stopped the run stays its result, whatever happens to the transfers that it cuts short.
void parallel_state::note_result(WEXAcode result) {
  // A success leaves an earlier failure in place; a later failure replaces it, until one stops the
  // run.
  if (!result || wrap_up_)
    return;
  result_ = result;
  wrap_up_ = stops_run(global_, result);
  if (wrap_up_)
    for (transfer_item& item : items_)
      item.abort = true;
}

void parallel_state::draw_meter(bool final) {
  if (!global_.shows_progress() || !(final || meter_.due()))
    return;
  run_snapshot snapshot{.created = source_.created_transfers(),
                        .live = static_cast<long long>(running_transfers_)};
  for (const transfer_item& item : items_)
    snapshot.listed.push_back(item.figures);
  meter_.draw(snapshot, final);
}

} // namespace

WEXAcode run_parallel(const global_config& global, transfer_source& source, transfer_list& items) {
  parallel_state state(global, source, items);
  const WEXAcode result = state.run();
  // Must come before `state` goes, as it owns the multi handle.
  state.end_connections();
  return result;
}

} // namespace tool
