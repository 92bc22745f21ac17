#include "base/poll.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "wexax/number.h"

namespace wexa {
namespace {

struct event_pair {
  short wait;
  short poll;
};

constexpr event_pair event_pairs[] = {
    {WEXA_WAIT_IN, POLLIN}, {WEXA_WAIT_PRIORITY, POLLPRI}, {WEXA_WAIT_OUT, POLLOUT}};

short translate(short events, short event_pair::*from, short event_pair::*to) {
  int translated = 0;
  for (const auto& pair : event_pairs)
    translated |= events & pair.*from ? pair.*to : 0;
  return static_cast<short>(translated);
}

short poll_events(io_direction wanted) {
  return static_cast<short>((wants_in(wanted) ? POLLIN : 0) | (wants_out(wanted) ? POLLOUT : 0));
}

int poll_timeout(milliseconds time) {
  return time < 0ms ? -1 : wexax::saturate<int>(time.count());
}

bool prepare_pipe_end(int fd) {
  return fcntl(fd, F_SETFD, FD_CLOEXEC) == 0 && wexax_fd_set_nonblocking(fd, true);
}

} // namespace

bool poll_sleep(milliseconds time) {
  if (time < 0ms) {
    errno = EINVAL;
    return false;
  }
  return time == 0ms || ::poll(nullptr, 0, poll_timeout(time)) == 0 || errno == EINTR;
}

std::optional<int> poll(std::span<pollfd> entries, milliseconds time) {
  if (std::ranges::all_of(entries, [](const pollfd& entry) { return entry.fd < 0; }))
    return poll_sleep(time) ? std::optional(0) : std::nullopt;

  const int ready = ::poll(entries.data(), entries.size(), poll_timeout(time));
  if (ready < 0)
    return errno == EINTR ? std::optional(0) : std::nullopt;
  for (auto& entry : entries) {
    if (entry.revents & POLLHUP)
      entry.revents |= POLLIN;
    if (entry.revents & POLLERR)
      entry.revents |= POLLIN | POLLOUT;
  }
  return ready;
}

std::optional<int> poll(const pollset& sockets, milliseconds time) {
  std::array<pollfd, pollset::capacity> entries{};
  std::ranges::transform(sockets, entries.begin(), [](const pollset::entry& entry) {
    return pollfd{entry.socket, poll_events(entry.wanted), 0};
  });
  return poll(std::span(entries).first(sockets.size()), time);
}

std::optional<socket_readiness> poll_check_sockets(wexa_socket_t read, wexa_socket_t second_read,
                                                   wexa_socket_t write, milliseconds time) {
  constexpr short any_input = POLLIN | POLLPRI | POLLRDNORM | POLLRDBAND;
  std::array<pollfd, 3> entries{
      {{read, any_input, 0}, {second_read, any_input, 0}, {write, POLLOUT | POLLPRI, 0}}};
  if (!poll(entries, time))
    return std::nullopt;

  const auto& [first, second, output] = entries;
  return socket_readiness{
      .readable = (first.revents & (POLLIN | POLLRDNORM)) != 0,
      .second_readable = (second.revents & (POLLIN | POLLRDNORM)) != 0,
      .writable = (output.revents & POLLOUT) != 0,
      .error = ((first.revents | second.revents | output.revents) & (POLLPRI | POLLNVAL)) != 0 ||
               (output.revents & (POLLERR | POLLHUP)) != 0};
}

void poll_fds::add(int fd, short events) {
  if (std::cmp_greater_equal(fd, present_.size()))
    present_.resize(fd + 1);
  entries_.push_back({fd, events, 0});
  if (fd >= 0)
    present_[fd] = true;
}

void poll_fds::add_pollset(const pollset& sockets) {
  for (const auto& [socket, wanted] : sockets) {
    if (std::cmp_less(socket, present_.size()) && present_[socket]) {
      auto& events = std::ranges::find(entries_, socket, &pollfd::fd)->events;
      events = static_cast<short>(events | poll_events(wanted));
    } else {
      add(socket, poll_events(wanted));
    }
  }
}

short to_poll_events(short wait_events) {
  return translate(wait_events, &event_pair::wait, &event_pair::poll);
}

short to_wait_events(short poll_events) {
  return translate(poll_events, &event_pair::poll, &event_pair::wait);
}

wakeup_pair::wakeup_pair() {
  int ends[2];
  if (pipe(ends) != 0)
    return;
  wexax::unique_fd read_end(ends[0]);
  wexax::unique_fd write_end(ends[1]);
  if (prepare_pipe_end(read_end.get()) && prepare_pipe_end(write_end.get())) {
    read_end_ = std::move(read_end);
    write_end_ = std::move(write_end);
  }
}

bool wakeup_pair::signal() const {
  if (!write_end_)
    return false;
  const char byte = 1;
  while (write(write_end_.get(), &byte, 1) < 0) {
    if (errno != EINTR)
      return errno == EAGAIN; // A full pipe wakes the reader just as well.
  }
  return true;
}

void wakeup_pair::drain() const {
  std::array<char, 64> bytes;
  for (;;) {
    const auto count = read(read_end_.get(), bytes.data(), bytes.size());
    if (count == 0 || (count < 0 && errno != EINTR))
      return;
  }
}

} // namespace wexa
