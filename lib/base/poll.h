// Every wait of the library, on top of poll(). An interrupted wait counts as one that timed out.
#pragma once

#include <optional>
#include <span>

#include <poll.h>

#include "base/clock.h"
#include "base/memory.h"
#include "base/pollset.h"
#include "wexax/handles.h"

namespace wexa {

/// Fails, with EINVAL, for a negative time.
bool poll_sleep(milliseconds time);

/// Gives the number of ready entries, or nothing on failure (see errno). A negative time waits
/// without limit. A hang-up also shows as input, and an error as input and output.
std::optional<int> poll(std::span<pollfd> entries, milliseconds time);
std::optional<int> poll(const pollset& sockets, milliseconds time);

struct socket_readiness {
  bool readable = false;
  bool second_readable = false;
  bool writable = false;
  bool error = false;

  bool any() const { return readable || second_readable || writable || error; }
};

/// Waits on up to three sockets, WEXA_NO_SOCKET for those not needed. Gives nothing on failure.
std::optional<socket_readiness> poll_check_sockets(wexa_socket_t read, wexa_socket_t second_read,
                                                   wexa_socket_t write, milliseconds time);

/// The entries of one poll() call. Keep it between calls, and it stops allocating.
class poll_fds {
public:
  void clear() {
    entries_.clear();
    present_.clear();
  }
  /// Appends an entry even if the descriptor has one.
  void add(int fd, short events);
  /// Merges the directions into the descriptor's entry if it has one.
  void add_pollset(const pollset& sockets);

  std::span<pollfd> entries() { return entries_; }
  std::size_t size() const { return entries_.size(); }

private:
  vector<pollfd> entries_;
  vector<bool> present_; ///< By descriptor, so that filling does not take quadratic time.
};

/// Between poll()'s event bits and the public WEXA_WAIT_ bits.
short to_poll_events(short wait_events);
short to_wait_events(short poll_events);

/// A pipe that lets another thread end a wait.
class wakeup_pair {
public:
  /// Without descriptors to spare, the pair stays closed and signal() fails.
  wakeup_pair();
  /// A pair that is closed from the start.
  explicit wakeup_pair(std::nullopt_t) {}

  /// The descriptor to wait on for input; negative when closed.
  int read_end() const { return read_end_.get(); }
  bool signal() const;
  void drain() const;

private:
  wexax::unique_fd read_end_;
  wexax::unique_fd write_end_;
};

} // namespace wexa
