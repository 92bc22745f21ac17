// Bare sockets, for the peers that refuse, stall or stay silent.
#pragma once

#include <stdexcept>
#include <string>

#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include "support/scripted_server.h"

namespace test {

/// Holds a loopback port. Until somebody listens on it, a stream socket refuses connections.
class bound_socket {
public:
  explicit bound_socket(int type = SOCK_STREAM) : fd_(socket(AF_INET, type | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    socklen_t length = sizeof address;
    auto* const generic = reinterpret_cast<sockaddr*>(&address);
    if (bind(fd_, generic, length) != 0 || getsockname(fd_, generic, &length) != 0)
      throw std::runtime_error("cannot bind a loopback port");
    port_ = ntohs(address.sin_port);
  }
  bound_socket(const bound_socket&) = delete;
  bound_socket& operator=(const bound_socket&) = delete;
  ~bound_socket() { close(fd_); }

  long port() const { return port_; }
  /// Whether anything has arrived, without waiting for it.
  bool has_input() const {
    pollfd entry{.fd = fd_, .events = POLLIN, .revents = 0};
    return poll(&entry, 1, 0) > 0;
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
  int fd_;
  long port_;
};

inline std::string url_on(const scripted_server& server, const std::string& host) {
  return "http://" + host + ":" + std::to_string(server.port()) + "/";
}

} // namespace test
