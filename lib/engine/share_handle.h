// The share handle: a DNS cache, a TLS session cache and a connection pool for several transfers.
#pragma once

#include <cstdint>
#include <memory>

#include "dns/cache.h"
#include "engine/conn_pool.h"
#include "wexax/handles.h"

struct WEXASH : wexa::allocated {
  static constexpr std::uint32_t live_tag = 0x7e117a1e;
  std::uint32_t tag = live_tag;
};

namespace wexa {

/// What is shared changes only while no transfer uses the handle, so transfers read it without a
/// lock.
class share_handle final : public WEXASH, public share_host {
public:
  /// Null for anything but a live handle.
  static share_handle* from(WEXASH* handle) {
    return handle && handle->tag == live_tag ? static_cast<share_handle*>(handle) : nullptr;
  }

  WEXASHcode share(WEXAsharekind kind);
  WEXASHcode unshare(WEXAsharekind kind);
  /// Reads the count without the lock: for the callbacks' options, which no lock can guard.
  bool in_use() const { return users_ != 0; }
  /// Runs `change` unless a transfer uses the handle, under the lock that joining and leaving take,
  /// so that no transfer joins meanwhile. While the program has given only one of the callbacks,
  /// no other thread can have joined, and a lock without its unlock would stay taken.
  template <class Change>
  WEXASHcode unless_in_use(Change change) {
    const bool locking = lock_function && unlock_function;
    if (locking)
      acquire(nullptr, WEXASHARE_HANDLE);
    const scope_exit unlock([&] {
      if (locking)
        release(nullptr, WEXASHARE_HANDLE);
    });
    return in_use() ? WEXASHE_IN_USE : change();
  }
  /// Releases all that is shared, for the handle to be deleted, unless it is in use.
  WEXASHcode close() noexcept;

  /// Counts the transfer in, which share_set() then points at the handle.
  void join(WEXA& transfer) noexcept;
  void leave(WEXA& transfer) noexcept;

  void acquire(WEXA* transfer, WEXAsharekind kind) noexcept override;
  void release(WEXA* transfer, WEXAsharekind kind) noexcept override;
  dns_cache* dns() noexcept override { return shares_dns_ ? &dns_ : nullptr; }
  session_cache* sessions() noexcept override { return sessions_.get(); }
  conn_pool* pool() noexcept { return shares_connections_ ? pool_.get() : nullptr; }

  wexa_lock_callback lock_function = nullptr;
  wexa_unlock_callback unlock_function = nullptr;
  void* lock_data = nullptr;

private:
  static constexpr std::size_t dns_slots = 23;

  bool shares(WEXAsharekind kind) const;

  std::size_t users_ = 0;
  // The DNS cache and the pool keep their contents while they are not shared.
  bool shares_dns_ = false;
  bool shares_connections_ = false;
  dns_cache dns_{dns_slots};
  opaque_ptr<session_cache> sessions_;
  std::unique_ptr<conn_pool> pool_;
};

/// The transfer must have a share.
inline share_handle& share_of(const WEXA& transfer) {
  return static_cast<share_handle&>(*transfer.share);
}

/// Moves a transfer that has no connection to another share, or with anything else to none.
void share_set(WEXA& transfer, WEXASH* handle);

} // namespace wexa
