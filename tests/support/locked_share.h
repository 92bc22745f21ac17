// A share handle that shares all it can, with a mutex for each kind.
#pragma once

#include <array>
#include <mutex>

#include <gtest/gtest.h>

#include <wexa/wexa.h>

namespace test {

class locked_share {
public:
  locked_share() {
    const wexa_lock_callback lock = [](WEXA*, WEXAsharekind kind, WEXAshareaccess, void* data) {
      // `data` is the start of the array, and the kind is the index into it.
      static_cast<std::mutex*>(data)[kind].lock();
    };
    const wexa_unlock_callback unlock = [](WEXA*, WEXAsharekind kind, void* data) {
      static_cast<std::mutex*>(data)[kind].unlock();
    };
    // The handle exists already, since members are initialised before this body runs.
    for (const auto kind : {WEXASHARE_DNS, WEXASHARE_TLS_SESSIONS, WEXASHARE_CONNECTIONS})
      EXPECT_EQ(wexa_share_configure(handle_, WEXASHOPT_SHARE, kind), WEXASHE_OK);
    wexa_share_configure(handle_, WEXASHOPT_LOCKFUNCTION, lock);
    wexa_share_configure(handle_, WEXASHOPT_UNLOCKFUNCTION, unlock);
    wexa_share_configure(handle_, WEXASHOPT_USERDATA, mutexes_.data());
  }
  // The handle keeps a pointer into `mutexes_`, and a copy would destroy the same handle twice.
  locked_share(const locked_share&) = delete;
  locked_share& operator=(const locked_share&) = delete;
  // The mutexes are members and outlive this body, so the library can still lock them while it
  // destroys the share.
  ~locked_share() { EXPECT_EQ(wexa_share_destroy(handle_), WEXASHE_OK); }

  WEXASH* get() const { return handle_; }

private:
  // One more than the highest kind shared here, so that each kind is a valid index.
  mutable std::array<std::mutex, WEXASHARE_CONNECTIONS + 1> mutexes_;
  WEXASH* handle_ = wexa_share_create();
};

} // namespace test
