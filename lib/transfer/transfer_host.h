// What a transfer may ask of the multi handle and the share handle that it is in.
#pragma once

#include <cerrno>
#include <span>

#include <wexa/codes.h>
#include <wexa/share.h>

namespace wexa {

class dns_cache;
class session_cache;
class timer_tree;

/// The multi handle, as its transfers see it.
class transfer_host {
public:
  virtual timer_tree& timers() noexcept = 0;
  /// The cache for transfers whose share has none.
  virtual dns_cache& dns() noexcept = 0;
  /// Must be told before a socket is closed, since its number may come back at once.
  virtual void socket_closed(WEXA& transfer, wexa_socket_t socket) noexcept = 0;
  /// Keeps the transfer's connection, if it has one, from being reused.
  virtual void close_after_use(WEXA& transfer) noexcept = 0;
  /// Closes a connection that no transfer uses, the one idle longest, to give its descriptors
  /// back. False when there is none.
  virtual bool free_descriptor(WEXA& transfer) noexcept = 0;
  /// Lends the one receive buffer, of at least the transfer's buffer size, until it is released.
  virtual WEXAcode xfer_buf_borrow(WEXA& transfer, std::span<char>& buffer) = 0;
  virtual void xfer_buf_release() noexcept = 0;

  /// Code of the program is running; see callback_scope.
  bool in_callback = false;

protected:
  ~transfer_host() = default;
};

/// Whether a call failed for want of a free descriptor.
constexpr bool lacks_descriptors(int error) {
  return error == EMFILE || error == ENFILE;
}

/// After a call that opens a descriptor has failed with `error`: when it found none free, lets an
/// idle connection give way, and tells whether one did, so that the call may be made again.
bool free_descriptor_for(WEXA& transfer, int error) noexcept;

/// Marks a call into the program, which may not drive or remove transfers from there.
class [[nodiscard]] callback_scope {
public:
  explicit callback_scope(const WEXA& transfer);
  explicit callback_scope(transfer_host* host)
      : host_(host), was_in_callback_(host && host->in_callback) {
    if (host_)
      host_->in_callback = true;
  }
  callback_scope(const callback_scope&) = delete;
  callback_scope& operator=(const callback_scope&) = delete;
  ~callback_scope() {
    if (host_)
      host_->in_callback = was_in_callback_;
  }

private:
  transfer_host* host_;
  bool was_in_callback_;
};

/// The share handle, as its transfers see it.
class share_host {
public:
  /// These call the program's callbacks, if the kind is shared.
  virtual void acquire(WEXA* transfer, WEXAsharekind kind) noexcept = 0;
  virtual void release(WEXA* transfer, WEXAsharekind kind) noexcept = 0;
  /// Null unless the kind is shared.
  virtual dns_cache* dns() noexcept = 0;
  virtual session_cache* sessions() noexcept = 0;

protected:
  ~share_host() = default;
};

/// Holds the lock of one kind of data, if the transfer shares it. Locks of one kind do not nest.
class [[nodiscard]] share_lock {
public:
  share_lock(WEXA& transfer, WEXAsharekind kind);
  share_lock(const share_lock&) = delete;
  share_lock& operator=(const share_lock&) = delete;
  ~share_lock();

private:
  WEXA& transfer_;
  share_host* share_;
  WEXAsharekind kind_;
};

} // namespace wexa
