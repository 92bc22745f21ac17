/*
 * Keeps a table from each socket to the transfers that wait on it, and tells the program's
 * callback when the combined directions of a socket change. Each change to an entry's users ends
 * in report_change(), which compares the new union with what was last reported and drops entries
 * that nobody uses. The callback may re-enter the table, so no reference to an entry is used after
 * it returns.
 */
#include "engine/socket_hash.h"

#include <algorithm>
#include <utility>

namespace wexa {

WEXAMcode socket_hash::update(WEXA& transfer, pollset& registered, const pollset& wanted) noexcept {
  WEXAMcode result = WEXAME_OK;
  const auto keep_worst = [&](WEXAMcode code) { result = std::max(result, code); };

  // `registered` takes the new set before any callback runs. One failure does not stop the loops;
  // the highest code is returned at the end.
  const pollset before = std::exchange(registered, wanted);
  for (const auto& next : wanted)
    keep_worst(catch_out_of_memory(WEXAME_OUT_OF_MEMORY,
                                   [&] { return watch(transfer, next.socket, next.wanted); }));
  for (const auto& old : before)
    if (wanted.wanted(old.socket) == io_direction::none)
      keep_worst(unwatch(transfer, old.socket));
  return result;
}

WEXAMcode socket_hash::closed(WEXA& transfer, wexa_socket_t socket) noexcept {
  entry* found = entries_.find(socket);
  if (!found)
    return WEXAME_OK;
  found->users.clear();
  return report_change(transfer, socket, *found);
}

bool socket_hash::make_due(wexa_socket_t socket, time_stamp now) noexcept {
  const entry* found = entries_.find(socket);
  if (!found)
    return false;
  for (const user& waiting : found->users)
    timer_start_at(*waiting.transfer, now, 0ms, timer_id::run_now);
  return true;
}

bool socket_hash::assign(wexa_socket_t socket, void* socket_data) noexcept {
  entry* found = entries_.find(socket);
  if (found)
    found->socket_data = socket_data;
  return found != nullptr;
}

WEXAMcode socket_hash::watch(WEXA& transfer, wexa_socket_t socket, io_direction wanted) {
  entry* found = entries_.find(socket);
  // A new entry starts with `reported` at none, so the first direction wanted on it counts as a
  // change.
  if (!found)
    found = &entries_.add(socket, entry{.users = {{&transfer, wanted}}});
  const auto known = std::ranges::find(found->users, &transfer, &user::transfer);
  if (known == found->users.end())
    found->users.push_back({&transfer, wanted});
  else
    known->wanted = wanted;
  return report_change(transfer, socket, *found);
}

WEXAMcode socket_hash::unwatch(WEXA& transfer, wexa_socket_t socket) noexcept {
  // The socket may have been closed since, and its number given to another transfer.
  entry* found = entries_.find(socket);
  if (!found || !std::erase_if(found->users, [&](user u) { return u.transfer == &transfer; }))
    return WEXAME_OK;
  return report_change(transfer, socket, *found);
}

WEXAMcode socket_hash::report_change(WEXA& transfer, wexa_socket_t socket,
                                     entry& changed) noexcept {
  // If one transfer waits to read and another to write, the program is told both directions; when
  // the writer leaves, it is told reading alone.
  const io_direction wanted =
      directions(std::ranges::any_of(changed.users, wants_in, &user::wanted),
                 std::ranges::any_of(changed.users, wants_out, &user::wanted));
  if (std::exchange(changed.reported, wanted) == wanted)
    return WEXAME_OK;

  // With no direction left, the entry outlives the callback, which still receives its socket_data.
  // It is then erased, unless a transfer has joined it meanwhile.
  const bool unused = wanted == io_direction::none;
  int answer = 0;
  if (callback) {
    const callback_scope scope(&host_);
    answer = callback(&transfer, socket, unused ? WEXA_WATCH_REMOVE : static_cast<int>(wanted),
                      callback_data, changed.socket_data);
  }
  // Looked up anew, since a callback that pauses or resumes a transfer changes the table.
  if (const entry* left = unused ? entries_.find(socket) : nullptr; left && left->users.empty())
    entries_.erase(socket);
  return answer == -1 ? WEXAME_ABORTED : WEXAME_OK;
}

} // namespace wexa
