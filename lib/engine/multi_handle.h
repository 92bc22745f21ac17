// The multi handle, which drives any number of transfers in one thread.
//
// Membership, running and timers are in multi_handle.cpp, the waits in multi_wait.cpp, and the
// calls for a program's own event loop in multi_socket.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/poll.h"
#include "dns/cache.h"
#include "engine/conn_pool.h"
#include "engine/sigpipe.h"
#include "engine/socket_hash.h"

struct WEXAM : wexa::allocated {
  static constexpr std::uint32_t live_tag = 0xbab1e;
  std::uint32_t tag = live_tag;
};

namespace wexa {

class multi_handle final : public WEXAM, public transfer_host {
public:
  /// The handle behind wexa_easy_perform() has one transfer, and nobody who could wake it.
  enum class purpose { public_handle, blocking_perform };

  explicit multi_handle(purpose use);
  /// Ends and detaches the transfers that it still has.
  ~multi_handle();

  /// Null for anything but a live handle.
  static multi_handle* from(WEXAM* handle) {
    return handle && handle->tag == live_tag ? static_cast<multi_handle*>(handle) : nullptr;
  }

  // Members
  WEXAMcode attach(WEXA& transfer);
  WEXAMcode detach(WEXA& transfer) noexcept;
  std::size_t size() const { return running() + finished_.size(); }
  std::size_t running() const { return process_.size() + pending_.size(); }
  const dlist<WEXA>& process_list() const { return process_; }
  wexa_message* next_message() noexcept;
  std::size_t message_count() const { return messages_.size(); }

  // Driving. None of these brings the timer callback up to date.
  /// Runs every transfer.
  WEXAMcode perform(sigpipe_guard& guard) noexcept;
  /// Runs the transfers that wait on `socket`, if it is one, and those whose timers are due.
  WEXAMcode socket_event(wexa_socket_t socket) noexcept;
  WEXAMcode socket_all() noexcept;

  // Waiting
  enum class wait_mode { sockets_only, wakeable };
  WEXAMcode wait(std::span<wexa_waitfd> extra, milliseconds time, wait_mode mode, int& ready);
  bool wake() const { return wakeup_.signal(); }
  /// What the transfers and the closing connections wait on. Valid until the next call or wait.
  std::span<const pollfd> collect_sockets();
  /// Nothing when no timer runs.
  std::optional<milliseconds> next_timeout() noexcept;

  // The program's callbacks. One that fails leaves the handle dead, which fails its transfers.
  WEXAMcode update_timer() noexcept;
  WEXAMcode update_sockets(WEXA& transfer) noexcept;
  WEXAMcode register_sockets(WEXA& transfer, pollset& registered, const pollset& wanted) noexcept;
  bool dead() const { return dead_; }

  // For the state machine
  conn_pool& pool() { return pool_; }
  /// Sets a transfer aside until a connection may be made.
  void park(WEXA& transfer) noexcept;
  /// Lets the transfer that has waited longest try again.
  void process_pending() noexcept;
  /// Queues the message of a transfer that has ended.
  void report(WEXA& transfer, WEXAcode result) noexcept;

  timer_tree& timers() noexcept override { return timers_; }
  dns_cache& dns() noexcept override { return dns_; }
  void socket_closed(WEXA& transfer, wexa_socket_t socket) noexcept override;
  void close_after_use(WEXA& transfer) noexcept override;
  bool free_descriptor(WEXA& transfer) noexcept override;
  WEXAcode xfer_buf_borrow(WEXA& transfer, std::span<char>& buffer) override;
  void xfer_buf_release() noexcept override { xfer_buf_lent_ = false; }

  // Options
  connection_limits limits;
  socket_hash sockets;
  wexa_timer_callback timer_function = nullptr;
  void* timer_data = nullptr;

private:
  struct table_sizes {
    std::size_t sockets;
    std::size_t pool;
    std::size_t dns;
  };

  multi_handle(const table_sizes& sizes, wakeup_pair wakeup);

  /// Ends the transfer, and undoes all of attach().
  void release(WEXA& transfer) noexcept;
  void resume(WEXA& transfer) noexcept;
  /// Consumes the timers of the next transfer that is due, and gives it; null when none is.
  WEXA* take_due(time_stamp now) noexcept;
  /// Runs the transfers whose timers are due; `ran` tells whether there were any.
  WEXAMcode run_due(time_stamp now, sigpipe_guard& guard, bool& closer_due, bool& ran) noexcept;
  /// Advances the shutdowns: all of them, or that of the connection that owns `socket`.
  void run_closer(sigpipe_guard& guard, wexa_socket_t socket = WEXA_NO_SOCKET) noexcept;
  void withdraw_sockets(WEXA& transfer) noexcept;

  // Each transfer is in exactly one of these three.
  dlist<WEXA> process_;
  dlist<WEXA> pending_;
  dlist<WEXA> finished_;
  dlist<WEXA> messages_; ///< The finished transfers whose message has not been read.

  timer_tree timers_;
  std::optional<time_stamp> reported_expiry_; ///< What the timer callback last heard.
  bool dead_ = false;

  dns_cache dns_;
  byte_buffer xfer_buf_;
  bool xfer_buf_lent_ = false;
  poll_fds poll_fds_;
  wakeup_pair wakeup_;
  conn_pool pool_;
};

/// The transfer must be in a multi handle.
inline multi_handle& multi_of(const WEXA& transfer) {
  return static_cast<multi_handle&>(*transfer.host);
}

} // namespace wexa
