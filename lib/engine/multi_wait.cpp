#include "engine/getsock.h"
#include "engine/multi_handle.h"

namespace wexa {

std::span<const pollfd> multi_handle::collect_sockets() {
  poll_fds_.clear();
  for (WEXA& transfer : process_)
    poll_fds_.add_pollset(multi_getsock(transfer));
  pool_.closer().add_sockets(poll_fds_);
  return poll_fds_.entries();
}

WEXAMcode multi_handle::wait(std::span<wexa_waitfd> extra, milliseconds time, wait_mode mode,
                             int& ready) {
  const std::size_t own_count = collect_sockets().size();
  for (const wexa_waitfd& entry : extra)
    poll_fds_.add(entry.fd, to_poll_events(entry.events));
  const bool watches_wakeup = mode == wait_mode::wakeable && wakeup_.read_end() >= 0;
  if (watches_wakeup)
    poll_fds_.add(wakeup_.read_end(), POLLIN);
  // Not earlier, since collecting the resolver's sockets sets its timer.
  time = std::min(time, next_timeout().value_or(time));

  ready = 0;
  const std::span<pollfd> entries = poll_fds_.entries();
  if (entries.empty()) {
    if (mode == wait_mode::wakeable)
      poll_sleep(time);
    return WEXAME_OK;
  }
  const auto count = wexa::poll(entries, time);
  if (!count)
    return WEXAME_POLL_FAILED;
  ready = *count;
  for (std::size_t i = 0; i < extra.size(); ++i)
    extra[i].revents = to_wait_events(entries[own_count + i].revents);
  if (watches_wakeup && (entries.back().revents & POLLIN)) {
    wakeup_.drain();
    --ready;
  }
  return WEXAME_OK;
}

} // namespace wexa
