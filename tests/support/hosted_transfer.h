// For unit tests below the engine: a transfer in a stand-in for the multi handle.
#pragma once

#include <string>
#include <vector>

#include "dns/cache.h"
#include "transfer/transfer.h"

namespace test {

class hosted_transfer : public wexa::transfer_host {
public:
  hosted_transfer() {
    transfer.host = this;
    transfer.set.verbose = true;
    transfer.set.debug_data = &log;
    transfer.set.debug_function = [](WEXA*, WEXAdebugtype, char* bytes, size_t length, void* text) {
      static_cast<std::string*>(text)->append(bytes, length);
      return 0;
    };
  }
  virtual ~hosted_transfer() = default;

  wexa::timer_tree& timers() noexcept override { return timers_; }
  wexa::dns_cache& dns() noexcept override { return cache_; }
  void socket_closed(WEXA&, wexa_socket_t socket) noexcept override { closed.push_back(socket); }
  void close_after_use(WEXA&) noexcept override {}
  bool free_descriptor(WEXA&) noexcept override { return false; }
  WEXAcode xfer_buf_borrow(WEXA&, std::span<char>&) override { return WEXAE_INIT_FAILED; }
  void xfer_buf_release() noexcept override {}

  std::string log; ///< The verbose lines.
  std::vector<wexa_socket_t> closed;

private:
  wexa::timer_tree timers_;
  wexa::dns_cache cache_{71};

public:
  WEXA transfer; ///< Last, so that it goes first.
};

} // namespace test
