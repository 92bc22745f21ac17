// The bottom of every chain, which owns the socket. Its kinds differ in how they come by it.
#pragma once

#include "net/socket.h"

namespace wexa {

class socket_filter : public filter {
public:
  using filter::filter;

  void close(WEXA& transfer) noexcept override;
  void destroy(WEXA& transfer) noexcept override;
  WEXAcode shutdown(WEXA& transfer, bool& done) override;
  void adjust_pollset(WEXA& transfer, pollset& sockets) override;
  WEXAcode control_event(WEXA& transfer, filter_event event) override;

  io_result recv(WEXA& transfer, std::span<char> buffer) override;
  io_result send(WEXA& transfer, std::string_view bytes, bool end_of_stream) override;
  liveness is_alive(WEXA& transfer) override;

  wexa_socket_t socket() const override { return socket_.get(); }
  std::optional<ip_quadruple> ends() const override { return ends_; }
  std::optional<milliseconds> reply_time(WEXA& transfer) const override;
  time_stamp connect_time() const override { return connected_at_; }

protected:
  /// Closes the socket, if there is one.
  void release_socket(WEXA& transfer) noexcept;
  void mark_connected(WEXA& transfer);
  /// Makes this the connection's socket at its index.
  void activate();

  // A failure leaves the end as it was, with a message.
  void set_local_ip(WEXA& transfer);
  void set_remote_ip(WEXA& transfer);

  unique_fd socket_;
  bool accepted_ = false; ///< So the program did not open it, and does not close it.
  ip_quadruple ends_;
  time_stamp started_at_;

private:
  bool active_ = false;
  time_stamp connected_at_;
  time_stamp first_byte_at_;
};

} // namespace wexa
