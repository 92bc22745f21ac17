// A transfer's c-ares channel, and the one lookup that it runs at a time.
#pragma once

#include <optional>
#include <string_view>

#include <ares.h>

#include "base/address.h"
#include "base/pollset.h"
#include "transfer/transfer.h"
#include "wexax/handles.h"

namespace wexa {

class resolver : public allocated {
public:
  struct lookup {
    string host;
    int port = 0;
    bool answered = false;
    bool out_of_memory = false;
    /// Set when c-ares found no descriptor free for its files or sockets.
    int os_error = 0;
    address_list addresses; ///< Empty when the name has none, or it could not be asked.
  };

  /// Gives the transfer a resolver with its DNS settings, unless it has one. Idle connections
  /// give way while there is no descriptor to read the system's settings with; a failure leaves
  /// errno as c-ares left it.
  static WEXAcode provide(WEXA& transfer);

  explicit resolver(WEXA& transfer) : transfer_(transfer) {}

  ares_channel channel() const { return channel_.get(); }

  // Each applies the transfer's setting of that name.
  WEXAcode apply_servers();
  WEXAcode apply_interface();
  WEXAcode apply_local_ip4();

  /// Cancels any earlier lookup. A name from the hosts file is answered at once.
  void start(std::string_view host, int port);
  void cancel() noexcept;
  /// Waits at most `time` for c-ares' sockets, and lets it work. Fails if waiting does.
  [[nodiscard]] bool wait_sockets(milliseconds time);
  /// Gives up the lookup once it has been answered.
  std::optional<lookup> take_answered();

  void add_sockets(pollset& sockets) const;
  /// When c-ares next wants to work without input, but at most `limit`.
  milliseconds next_timeout(milliseconds limit) const;

private:
  WEXAcode open_channel();
  static void ares_sock_state_cb(void* self, ares_socket_t socket, int readable,
                                 int writable) noexcept;
  static void ares_host_cb(void* self, int status, int timeouts, hostent* host) noexcept;

  WEXA& transfer_;
  std::optional<lookup> lookup_;
  /// Last, since destroying it runs the callbacks.
  c_ptr<std::remove_pointer_t<ares_channel>, ares_destroy> channel_;
};

} // namespace wexa
