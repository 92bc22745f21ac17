#include "engine/getsock.h"
#include "engine/multi_handle.h"
#include "engine/state_machine.h"

namespace wexa {

WEXAMcode multi_handle::socket_event(wexa_socket_t socket) noexcept {
  // Only a full pass reaches the transfers that have no timer.
  if (dead_)
    return socket_all();

  const time_stamp now = clock_now();
  bool closer_due = false;
  // A socket that no transfer watches may be that of a connection being shut down.
  wexa_socket_t closing_socket = WEXA_NO_SOCKET;
  if (socket != WEXA_NO_SOCKET) {
    if (!sockets.make_due(socket, now))
      closing_socket = socket;
  } else if (reported_expiry_) {
    // The program's timer is spent. Should it have fired early, it must be set again.
    reported_expiry_ = time_stamp{};
  }

  sigpipe_guard guard;
  bool ran = false;
  WEXAMcode result = run_due(now, guard, closer_due, ran);
  // Those transfers may have made themselves or others due.
  if (!result && ran)
    result = run_due(clock_now(), guard, closer_due, ran);
  if (closer_due)
    run_closer(guard);
  else if (closing_socket != WEXA_NO_SOCKET)
    run_closer(guard, closing_socket);
  return result;
}

WEXAMcode multi_handle::socket_all() noexcept {
  sigpipe_guard guard;
  if (const auto code = perform(guard))
    return code;
  for (WEXA& transfer : process_)
    if (const auto code = update_sockets(transfer))
      return code;
  return WEXAME_OK;
}

WEXAMcode multi_handle::run_due(time_stamp now, sigpipe_guard& guard, bool& closer_due,
                                bool& ran) noexcept {
  // A socket callback that failed inside one transfer's step has made the handle dead, and the
  // others that are due still run, to end with that. A failed update here ends the pass.
  WEXAMcode result = WEXAME_OK;
  while (WEXA* transfer = take_due(now)) {
    if (transfer->internal) {
      closer_due = true;
      continue;
    }
    ran = true;
    guard.apply(*transfer);
    if (const auto code = multi_step_transfer(*transfer)) {
      result = code;
      continue;
    }
    if (const auto code = update_sockets(*transfer))
      return code;
  }
  return result;
}

WEXAMcode multi_handle::update_sockets(WEXA& transfer) noexcept {
  return catch_out_of_memory(WEXAME_OUT_OF_MEMORY, [&] {
    return register_sockets(transfer, transfer.multi.last_pollset, multi_getsock(transfer));
  });
}

void multi_handle::withdraw_sockets(WEXA& transfer) noexcept {
  static_cast<void>(register_sockets(transfer, transfer.multi.last_pollset, {}));
}

WEXAMcode multi_handle::register_sockets(WEXA& transfer, pollset& registered,
                                         const pollset& wanted) noexcept {
  const WEXAMcode code = sockets.update(transfer, registered, wanted);
  dead_ = dead_ || code == WEXAME_ABORTED;
  return code;
}

void multi_handle::socket_closed(WEXA& transfer, wexa_socket_t socket) noexcept {
  if (sockets.closed(transfer, socket) == WEXAME_ABORTED)
    dead_ = true;
}

} // namespace wexa
